// tests/fuzz/make_seeds.cpp — writes the seed corpora of the harnesses from what the project
// itself makes: the data generator's files (cut small), the game's own save texts, PNGs written
// with stb_image_write and, for the kinds it does not write, by the small PNG writer here, WAV
// and Ogg files written here, URLs and HTTP replies of the kind our client and tests use.
//   lexorm_fuzz_seeds DATA_DIR CORPUS_DIR    (make fuzz-seeds: build/data, tests/fuzz/corpus)
// Depends on: game (c_MyApp through game_host.h), stb_image_write (libstb), libvorbisenc, the
// data folder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "game/globals.h"
#include "tests/fuzz/game_host.h"
#include "tools/datagen/vorbis_encode.h"

namespace fs = std::filesystem;

namespace {

fs::path corpus;
bool ok = true;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_seeds: cannot read %s\n", p.c_str());
    ok = false;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& harness, const std::string& name, const std::string& bytes) {
  fs::create_directories(corpus / harness);
  std::ofstream out(corpus / harness / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", harness.c_str(), name.c_str());
    ok = false;
  }
}

// The first `pages` pages of an Ogg stream.
std::string OggPages(const std::string& s, int pages) {
  std::size_t at = 0;
  for (int i = 0; i < pages && at + 27 <= s.size() && s.compare(at, 4, "OggS") == 0; ++i) {
    const int segments = static_cast<unsigned char>(s[at + 26]);
    std::size_t size = 27 + segments;
    for (int k = 0; k < segments && at + 27 + k < s.size(); ++k)
      size += static_cast<unsigned char>(s[at + 27 + k]);
    at += size;
  }
  return s.substr(0, at);
}

std::string Png(int w, int h, int channels, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * channels);
  for (unsigned char& p : pixels) p = static_cast<unsigned char>(rng() % 4 * 85); // few levels: filters vary
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

// ---------------------------------------------------------------------------
// PNGs of the kinds stb_image_write does not make (palettes, 1..16 bits, Adam7 interlacing,
// every row filter), written here with stored (uncompressed) deflate blocks.

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

std::string Chunk(const char* type, const std::string& data) {
  const std::string body = type + data;
  return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(Crc32(body));
}

// A zlib stream of stored blocks.
std::string Stored(const std::string& raw) {
  std::string z = "\x78\x01";
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  for (std::size_t at = 0; at == 0 || at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    z += {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(~n), static_cast<char>(~n >> 8)};
    z += raw.substr(at, n);
  }
  return z + Be32(b << 16 | a);
}

// w x h pixels of `bits` bits per sample and `samples` samples a pixel (type: PNG colour type),
// random sample values, each row with the next filter type in turn; Adam7 when `interlace`.
std::string RawPng(int w, int h, int type, int bits, int samples, bool interlace, const std::string& extra,
                   unsigned seed) {
  std::mt19937 rng(seed);
  const int passes = interlace ? 7 : 1;
  const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1}, dx[7] = {8, 8, 4, 4, 2, 2, 1},
            dy[7] = {8, 8, 8, 4, 4, 2, 2};
  std::string raw;
  int filter = 0;
  for (int p = 0; p < passes; ++p) {
    const int pw = interlace ? (w - x0[p] + dx[p] - 1) / dx[p] : w,
              ph = interlace ? (h - y0[p] + dy[p] - 1) / dy[p] : h;
    if (pw <= 0 || ph <= 0) continue;
    const int rowBytes = (pw * samples * bits + 7) / 8;
    for (int y = 0; y < ph; ++y) {
      raw += static_cast<char>(filter++ % 5);
      for (int i = 0; i < rowBytes; ++i) raw += static_cast<char>(rng());
    }
  }
  std::string ihdr = Be32(w) + Be32(h);
  ihdr += {static_cast<char>(bits), static_cast<char>(type), 0, 0, static_cast<char>(interlace ? 1 : 0)};
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", Stored(raw)) + Chunk("IEND", "");
}

// ---------------------------------------------------------------------------
// Sound files the data generator does not make.

std::string Le(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// PCM WAV with a fmt chunk of `fmtExtra` extra bytes and `before` chunks ahead of the data.
std::string Wav(int channels, int bits, int rate, int frames, int fmtExtra, const std::string& before) {
  const int frameBytes = channels * bits / 8;
  std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * frameBytes, 4) + Le(frameBytes, 2) +
                    Le(bits, 2) + std::string(fmtExtra, '\0');
  std::string data;
  for (int i = 0; i < frames * frameBytes; ++i) data += static_cast<char>(i * 37);
  std::string body = "WAVEfmt " + Le(static_cast<std::uint32_t>(fmt.size()), 4) + fmt +
                     std::string(fmt.size() % 2, '\0') + before + "data" +
                     Le(static_cast<std::uint32_t>(data.size()), 4) + data;
  return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// A short stereo tone as Ogg Vorbis; the same bytes every time.
std::string StereoVorbis(int rate, int frames) {
  VorbisInput in;
  in.rate = rate;
  in.quality = 0.4f;
  in.planes.assign(2, std::vector<float>(static_cast<size_t>(frames)));
  for (int i = 0; i < frames; ++i) {
    in.planes[0][i] = 0.5f * std::sin(i * 0.05f);
    in.planes[1][i] = 0.3f * std::sin(i * 0.13f);
  }
  in.tags = {{"TITLE", "Lexorm seed"}};
  std::vector<uint8_t> bytes;
  if (!EncodeVorbis(in, bytes)) ok = false;
  return std::string(bytes.begin(), bytes.end());
}

std::string Utf16(const String& s, bool big) {
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (int i = 0; i < s.Length(); ++i) {
    const char hi = static_cast<char>(s[i] >> 8), lo = static_cast<char>(s[i] & 0xFF);
    out += big ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

std::string Save(c_MyApp* game) {
  g_host->state.clear();
  game->p_Save();
  return g_host->state;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const fs::path data = argv[1];
  corpus = argv[2];

  // Saved progress: a new game's, and one after three games with badges and best words.
  c_MyApp* game = FuzzGame();
  g_host->state.clear();
  game->p_Load();
  Write("saved_progress", "new-game", Save(game));
  const int results[][2] = {{2, 1234}, {1, 56}, {3, 98765}, {2, 1234}};
  for (const auto& r : results) {
    game->m_GameLength = r[0];
    game->m_Score = r[1];
    game->p_LoadMenu();
  }
  for (int b : {0, 3, 31, 32, 200, 255}) game->m_Badges[b] = true;
  const char* words[] = {"QUIZ", "LEXORM", "ABCDEFGHIJKL"};
  for (int i = 0; i < 3; ++i) game->m_BestWords[i] = String(words[i]), game->m_BestWordScores[i] = 40 + i;
  game->m_Settings[5] = 2;
  game->m_Settings[15] = 1;
  const std::string played = Save(game);
  Write("saved_progress", "after-three-games", played);

  // Text files: save texts as the game writes them, UTF-16 of both orders, credit lines.
  const String text = String::FromUtf8(played.data(), static_cast<int>(played.size()));
  Write("string_load", "save-utf8", played);
  Write("string_load", "save-utf8-mark", "\xEF\xBB\xBF" + played.substr(0, 200));
  Write("string_load", "save-utf16le", Utf16(text.Slice(0, 100), false));
  Write("string_load", "save-utf16be", Utf16(text.Slice(0, 100), true));
  String credits;
  for (int i = 0; i < zu_Tessel_CreditText.Length() && i < 12; ++i)
    credits += zu_Tessel_CreditText[i] + String("\n");
  Write("string_load", "credit-lines", credits.ToUtf8());
  const char16_t wide[] = u"caf\u00e9 \u20ac \u0416 \uffff";
  Write("string_load", "accents", String(wide).ToUtf8());

  // Sounds: two of the generated effects whole and the generated tune cut to its headers and
  // first audio page; an 8-bit stereo WAV with odd-sized chunks and a stereo Vorbis stream.
  Write("wav", "sfx-098.wav", Read(data / "sfx" / "098.wav"));
  Write("wav", "sfx-099.wav", Read(data / "sfx" / "099.wav"));
  Write("wav", "stereo-8bit-odd-chunks.wav",
        Wav(2, 8, 11025, 33, 3, "LIST" + Le(5, 4) + "INFOx" + std::string(1, '\0')));
  Write("ogg", "tune-first-page.ogg", OggPages(Read(data / "sfx" / "-1.ogg"), 3));
  Write("ogg", "stereo-tone.ogg", StereoVorbis(44100, 2048));

  // Images: two small generated ones, one of each depth from stb_image_write, and a palette,
  // 1-bit and 16-bit samples, Adam7 and every row filter from the writer here.
  Write("png", "icons.png", Read(data / "common" / "icons.png"));
  Write("png", "light.png", Read(data / "common" / "light.png"));
  for (int c = 1; c <= 4; ++c) Write("png", "depth" + std::to_string(c) + ".png", Png(3 + c, 2 + c, c, c));
  const std::string palette = Chunk("PLTE", std::string("\0\0\0\xff\0\0\0\xff\0\0\0\xff", 12)) +
                              Chunk("tRNS", std::string("\x80\0", 2));
  Write("png", "palette-4bit.png", RawPng(9, 5, 3, 4, 1, false, palette, 11));
  Write("png", "gray-1bit.png", RawPng(13, 3, 0, 1, 1, false, Chunk("tRNS", std::string("\0\1", 2)), 12));
  Write("png", "gray-alpha-16bit.png", RawPng(5, 4, 4, 16, 2, false, "", 13));
  Write("png", "rgb-16bit-interlaced.png", RawPng(10, 9, 2, 16, 3, true, "", 14));
  Write("png", "rgba-interlaced.png", RawPng(9, 11, 6, 8, 4, true, "", 15));

  // The word list: its start and a stretch from its middle.
  const std::string list = Read(data / "Lexorm.txt");
  Write("word_list", "list-start", list.substr(0, 512));
  Write("word_list", "list-middle", list.substr(list.size() / 16 * 8, 512));

  // URLs of the kind the check-in and the tests use.
  const char* urls[] = {"http://127.0.0.1:8080/housecall.php?game=415#top",
                        "ftp://me:secret@h.example/f",
                        "h?q",
                        "http://h/p#frag?notquery",
                        "https://a.example:443/x@127.0.0.1/?a=1&b=2",
                        "http://h:/p"};
  for (int i = 0; i < 6; ++i) Write("url", "url-" + std::to_string(i), urls[i]);

  // HTTP replies, behind the two bytes that choose how they are cut.
  const std::string replies[] = {
      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello",
      "HTTP/1.1 404 Not Found\r\nX: y\r\n\r\nmissing",
      "HTTP/1.0 200 OK\r\n\r\ncaf\xC3\xA9",
      "HTTP/1.0 301 Moved\r\nLocation: http://h/\r\n\r\n",
      "HTTP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n" + std::string(20000, 'z'),
  };
  for (int i = 0; i < 5; ++i)
    Write("http_reply", "reply-" + std::to_string(i), std::string{char(i), char(7 * i)} + replies[i]);
  return ok ? 0 : 1;
}
