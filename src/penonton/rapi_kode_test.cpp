#include "penonton/rapi_kode.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(RapiKodeUji, HanyaAngkaAscii) {
  const std::pair<std::string, std::string> kasus[] = {
      {"123 456", "123456"},
      {"12-34-56", "123456"},
      {" 1 2 3-4 5 6 ", "123456"},
      {"abcdef", ""},
      {"", ""},
      {"\xd9\xa1\xd9\xa2\xd9\xa3"
       "456",
       "456"},               // Arabic-Indic digits are not ASCII digits
      {"１２３456", "456"},  // nor are full-width ones
  };
  for (const auto& [masuk, keluar] : kasus) EXPECT_EQ(rapiKode(masuk), keluar) << masuk;
}

}  // namespace
}  // namespace kavra
