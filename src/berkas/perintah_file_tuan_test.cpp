// The file command reader and the chunk head: good records, every kind of damage, Base64 rules.
#include "berkas/perintah_file_tuan.h"

#include <gtest/gtest.h>

#include "berkas/potongan_file.h"

namespace kavra {
namespace {

// Each known key is set to a non-default value, including 2.0 inside "ids", which must read as 2,
// and an unknown key "lain", which must be skipped. The second record checks that null reads as
// the default.
TEST(PerintahFileTuan, MembacaSetiapKunciDanMengabaikanLainnya) {
  auto p = uraiPerintahFile(
      R"({"t":"file_kirim","id":7,"nama":"a b.txt","ukuran":1073741824,"tempel":true,)"
      R"("folder":true,"isi":"aGFsbw==","ids":[1,2.0,3],"path":"/x","lain":[{}]})");
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->T, "file_kirim");
  EXPECT_EQ(p->ID, 7);
  EXPECT_EQ(p->Nama, "a b.txt");
  EXPECT_EQ(p->Ukuran, 1073741824);
  EXPECT_TRUE(p->Tempel);
  EXPECT_TRUE(p->Folder);
  // The test requires this record's "isi" to decode to the four bytes of "halo".
  EXPECT_EQ(p->Data, Bita::salin(std::string_view("halo")));
  EXPECT_EQ(p->IDs, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(p->Path, "/x");

  auto kosong = uraiPerintahFile(R"({"t":"file_akhir","id":null})");
  ASSERT_TRUE(kosong);
  EXPECT_EQ(kosong->ID, 0);
  EXPECT_FALSE(kosong->Tempel);
  EXPECT_TRUE(kosong->Data.empty());
}

// Each text here must fail: it is not an object, or a key has the wrong JSON type, or the id is a
// fraction or an unsigned value past the int64 maximum, or the Base64 lacks padding, holds
// whitespace, or has misplaced or extra padding. The last entry is also unterminated JSON.
TEST(PerintahFileTuan, MenolakCatatanRusak) {
  const char* rusak[] = {
      "",
      "bukan json",
      "[1,2]",
      R"("file_isi")",
      R"({"t":5})",
      R"({"t":"file_isi","id":"7"})",
      R"({"t":"file_isi","id":1.5})",
      R"({"t":"file_isi","id":18446744073709551615})",
      R"({"t":"file_kirim","tempel":"ya"})",
      R"({"t":"file_kirim","ukuran":true})",
      R"({"t":"file_tempel","ids":[1,"2"]})",
      R"({"t":"file_tempel","ids":7})",
      R"({"t":"file_isi","isi":5})",
      R"({"t":"file_isi","isi":"aGFsbw"})",     // no padding
      R"({"t":"file_isi","isi":"aGFs bw=="})",  // a space
      R"({"t":"file_isi","isi":"aG=sbw=="})",   // padding inside
      R"({"t":"file_isi","isi":"aGFs\nbw=="})",
      R"({"t":"file_isi","isi":"aGFsbw==="})",
      R"({"t":"file_isi","isi":"====")",
  };
  for (const char* t : rusak) EXPECT_FALSE(uraiPerintahFile(t)) << t;
}

// Lengths 0 through 69 cover every remainder modulo 3. The encoded length must be the padded size;
// for example, 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Decoding must return the same bytes,
// and the values n * 37 + 250 wrap modulo 256, so the bytes spread across the whole range.
TEST(PerintahFileTuan, Base64PulangPergiDiSetiapPanjang) {
  std::vector<std::uint8_t> b;
  for (int n = 0; n < 70; ++n) {
    auto t = keBase64(b);
    EXPECT_EQ(t.size(), (b.size() + 2) / 3 * 4);
    auto kembali = dariBase64Ketat(t);
    ASSERT_TRUE(kembali) << t;
    EXPECT_TRUE(std::equal(kembali->begin(), kembali->end(), b.begin(), b.end())) << n;
    b.push_back(static_cast<std::uint8_t>(n * 37 + 250));
  }
}

// Checks the bare prefix, the exact folder kind, and near misses on either side.
TEST(PerintahFileTuan, JenisUntukLayananFile) {
  EXPECT_TRUE(jenisPerintahFile("file_x"));
  EXPECT_TRUE(jenisPerintahFile("folder_cek"));
  EXPECT_TRUE(jenisPerintahFile("file_"));
  EXPECT_FALSE(jenisPerintahFile("file"));
  EXPECT_FALSE(jenisPerintahFile("folder_cekk"));
  EXPECT_FALSE(jenisPerintahFile("m"));
}

// Id 0x01020304 is written lowest byte first after the mark 2, giving 2,4,3,2,1 followed by the
// data. Four bytes are shorter than the head, and a first byte of 1 is not the mark, so both of
// those reads must fail.
TEST(PotonganFile, KepalaAdalahTandaDanIdLittleEndian) {
  const std::uint8_t data[] = {9, 8, 7};
  auto b = susunPotongan(0x01020304, data);
  EXPECT_EQ(b, (std::vector<std::uint8_t>{2, 4, 3, 2, 1, 9, 8, 7}));
  auto p = bacaPotongan(b);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, 0x01020304u);
  EXPECT_EQ(p->data.size(), 3u);
  EXPECT_FALSE(bacaPotongan(std::span(b.data(), 4)));
  b[0] = 1;
  EXPECT_FALSE(bacaPotongan(b));
}

}  // namespace
}  // namespace kavra
