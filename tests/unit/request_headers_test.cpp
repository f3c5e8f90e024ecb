#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "windows/RequestHeaders.h"

namespace {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

// HeaderMap is a multimap, so a name inserted twice would show up as two entries here. An
// exception from the parser passes through to the test.
Headers Parse(const wchar_t* text) {
  CefRequest::HeaderMap map;
  FillHeaderMapFromJson(text, map);
  Headers out;
  for (const auto& entry : map)
    out.emplace_back(entry.first.ToWString(), entry.second.ToWString());
  return out;
}

struct AcceptedCase {
  const wchar_t* json;
  Headers expected;
};

class AcceptedHeaderJson : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedHeaderJson, GivesTheseHeaders) {
  EXPECT_EQ(Parse(GetParam().json), GetParam().expected) << GetParam().json;
}

// The expected lists are in name order, not text order: X-P comes third in the first text but last
// in its result. A null value gives an empty header value.
INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptedHeaderJson,
    ::testing::Values(
        AcceptedCase{L"{\"X-A\":\"1\",\"X-B\":2,\"X-P\":2.5,\"X-D\":null,\"X-E\":3.0}",
                     {{L"X-A", L"1"}, {L"X-B", L"2"}, {L"X-D", L""}, {L"X-E", L"3.0"},
                      {L"X-P", L"2.5"}}},
        // A repeated name keeps its first value.
        AcceptedCase{L"{\"X-A\":\"1\",\"X-A\":\"2\"}", {{L"X-A", L"1"}}},
        AcceptedCase{L"null", {}},
        AcceptedCase{L"[]", {}},
        AcceptedCase{L"{}", {}},
        AcceptedCase{L"  { } \r\n\t", {}},
        AcceptedCase{L"{\"X-A\":\"1\", /* between */ \"X-B\":\"2\" // to the end\n}",
                     {{L"X-A", L"1"}, {L"X-B", L"2"}}},
        AcceptedCase{L"// leading\n{\"X-A\":\"a\"} /* trailing */", {{L"X-A", L"a"}}},
        AcceptedCase{L"{\"X-U\":\"\\u00e9\\n\\\"q\\\"\", \"X-W\":\"\u4e2d\u6587\"}",
                     {{L"X-U", L"\u00e9\n\"q\""}, {L"X-W", L"\u4e2d\u6587"}}},
        // Names are ordered by UTF-16 code units, case-sensitive.
        AcceptedCase{L"{\"b\":\"1\",\"B\":\"2\",\"a\":\"3\"}",
                     {{L"B", L"2"}, {L"a", L"3"}, {L"b", L"1"}}}));

struct NumberCase {
  const wchar_t* number;
  const wchar_t* value;
};

class HeaderNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(HeaderNumbers, BecomeThisText) {
  // The number goes in without quotes, so it is parsed as a JSON number and not as a string.
  const std::wstring json = std::wstring(L"{\"X-N\":") + GetParam().number + L"}";
  EXPECT_EQ(Parse(json.c_str()), (Headers{{L"X-N", GetParam().value}})) << GetParam().number;
}

// Whole numbers keep their digits. Those with a fraction or exponent are cut to six significant
// digits, so 3.14159265 gives 3.14159. A value that is itself whole gets ".0", as 1e3 gives
// 1000.0, but 123456.7, which only rounds to a whole number, gives 123457.
INSTANTIATE_TEST_SUITE_P(Examples, HeaderNumbers,
                         ::testing::Values(NumberCase{L"42", L"42"}, NumberCase{L"-7", L"-7"},
                                           NumberCase{L"2.0", L"2.0"},
                                           NumberCase{L"1e3", L"1000.0"},
                                           NumberCase{L"0.5", L"0.5"},
                                           NumberCase{L"3.14159265", L"3.14159"},
                                           NumberCase{L"12.3456789", L"12.3457"},
                                           NumberCase{L"1.5e-7", L"1.5e-07"},
                                           NumberCase{L"0.00001234", L"1.234e-05"},
                                           NumberCase{L"0", L"0"},
                                           NumberCase{L"-2.5e1", L"-25.0"},
                                           NumberCase{L"123456.7", L"123457"},
                                           NumberCase{L"1234567.5", L"1.23457e+06"}));

class RejectedHeaderJson : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(RejectedHeaderJson, Throws) {
  CefRequest::HeaderMap map;
  EXPECT_THROW(FillHeaderMapFromJson(GetParam(), map), std::exception) << GetParam();
}

// An empty array is accepted above, but one with elements is not. Among the values, booleans,
// arrays and objects are refused.
INSTANTIATE_TEST_SUITE_P(Texts, RejectedHeaderJson,
                         ::testing::Values(L"", L"   ", L"{", L"{\"X-A\":\"1\"} x",
                                           L"{\"X-A\":\"1\"}{}", L"not json", L"\"text\"", L"42",
                                           L"true", L"false", L"[\"1\"]", L"[{}]",
                                           L"{\"X-A\":true}", L"{\"X-A\":[\"1\"]}",
                                           L"{\"X-A\":{}}", L"{\"X-A\":\"1\",}",
                                           L"/* never closed {}"));

// Wide text that is not valid UTF-16 is refused like any other bad text;
// the parser would otherwise join a lone surrogate with its neighbour.
struct SurrogateCase {
  const char* label;
  std::wstring json;
};
void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.label; }

class UnpairedSurrogates : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(UnpairedSurrogates, AreRefused) {
  CefRequest::HeaderMap map;
  EXPECT_THROW(FillHeaderMapFromJson(GetParam().json.c_str(), map), std::exception);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnpairedSurrogates,
    ::testing::Values(
        SurrogateCase{"LoneHighInValue", L"{\"X-A\":\"a\xD800" L"b\"}"},
        SurrogateCase{"LoneHighBeforeQuote", L"{\"X-A\":\"a\xDBFF\"}"},
        SurrogateCase{"LoneLowInValue", L"{\"X-A\":\"a\xDC00" L"b\"}"},
        SurrogateCase{"ReversedPair", L"{\"X-A\":\"\xDE00\xD83D\"}"},
        SurrogateCase{"TwoHighs", L"{\"X-A\":\"\xD83D\xD83D\xDE00\"}"},
        SurrogateCase{"LoneHighInName", L"{\"X-\xD800" L"A\":\"1\"}"},
        SurrogateCase{"LoneLowInName", L"{\"\xDFFF\":\"1\"}"},
        SurrogateCase{"HighAtTheEndOfTheText", L"{\"X-A\":\"1\"}\xD800"},
        SurrogateCase{"LowAtTheStartOfTheText", L"\xDC00{\"X-A\":\"1\"}"}),
    [](const ::testing::TestParamInfo<SurrogateCase>& info) { return info.param.label; });

TEST(RequestHeaders, PairedSurrogatesArriveUnchanged) {
  // U+1F600 in a name and a value, as one pair each.
  EXPECT_EQ(Parse(L"{\"X-\xD83D\xDE00\":\"a\xD83D\xDE00" L"b\", \"X-B\":\"\xD83D\xDE00\"}"),
            (Headers{{L"X-B", L"\xD83D\xDE00"}, {L"X-\xD83D\xDE00", L"a\xD83D\xDE00" L"b"}}));
}

TEST(RequestHeaders, NullTextAddsNothing) {
  CefRequest::HeaderMap map;
  FillHeaderMapFromJson(nullptr, map);
  EXPECT_TRUE(map.empty());
}

}  // namespace
