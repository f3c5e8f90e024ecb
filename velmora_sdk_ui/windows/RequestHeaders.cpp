#include "windows/RequestHeaders.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Examples: 5 gives "5", 5.0 gives "5.0", null gives an empty value, and 1e20, outside the 64-bit
// range, gives "1e+20". Other fractions keep six significant digits, and true, arrays and objects
// throw.
std::string HeaderValue(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return value.get_ref<const std::string&>();
    case json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case json::value_t::number_float: {
      const double v = value.get<double>();
      // Whole values within the 64-bit range keep a ".0", as the reader prints them.
      if (std::isfinite(v) && std::trunc(v) == v && v >= -9223372036854775808.0 &&
          v < 9223372036854775808.0)
        return std::to_string(static_cast<std::int64_t>(v)) + ".0";
      return fmt::format("{:g}", v);
    }
    case json::value_t::null:
      return std::string();
    default:
      throw std::invalid_argument("header value must be a string, a number or null");
  }
}

// The parser's UTF-16 input joins a lone surrogate with the next code unit,
// which would put another character into the header: such text is refused.
void RequireValidUtf16(const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      throw std::invalid_argument("header text holds an unpaired surrogate");
    }
  }
}

}  // namespace

void FillHeaderMapFromJson(const wchar_t* headerJson, CefRequest::HeaderMap& headerMap) {
  if (headerJson == nullptr)
    return;

  // A name that stands twice keeps its first value: later members of the
  // same object are discarded while parsing.
  std::set<std::string> seenNames;
  json::parser_callback_t firstWins = [&seenNames](int depth, json::parse_event_t event,
                                                   json& parsed) {
    if (event == json::parse_event_t::key && depth == 1)
      return seenNames.insert(parsed.get<std::string>()).second;
    return true;
  };

  const std::wstring text(headerJson);
  RequireValidUtf16(text);
  const json headerJsonValue = json::parse(text, firstWins, /*allow_exceptions=*/true,
                                           /*ignore_comments=*/true);

  if (headerJsonValue.is_null())
    return;
  if (headerJsonValue.is_array()) {
    if (!headerJsonValue.empty())
      throw std::invalid_argument("header array elements have no names");
    return;
  }
  if (!headerJsonValue.is_object())
    throw std::invalid_argument("headers must be a JSON object");

  for (auto it = headerJsonValue.begin(); it != headerJsonValue.end(); ++it) {
    const std::string value = HeaderValue(it.value());
    const std::string& name = it.key();
    headerMap.insert(std::make_pair(CefString(name), CefString(value)));
  }
}
