// The C string functions behind CefString, string lists, time and logging.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "engine.h"
#include "include/internal/cef_logging_internal.h"
#include "include/internal/cef_string_list.h"
#include "include/internal/cef_string_types.h"
#include "include/internal/cef_time.h"

namespace {

// Supplies CEF's C string, string list, time and logging functions. One template each for setting,
// clearing and comparing serves the wide, UTF-8 and UTF-16 structs, and conversions to and from
// UTF-8 build a standard string before storing it with a set function. Ownership lies in the dtor
// field: copied text is allocated with new[] and gets FreeBuffer as its dtor, while borrowed text
// has none and is not freed here. Struct memory from the userfree functions is separate and uses
// calloc and free. Lists are opaque handles to vectors of wide strings.
template <typename Char>
void FreeBuffer(Char* str) {
  delete[] str;
}

// With copy set, output gets its own terminated copy; otherwise it points at src, which the caller
// must keep alive. Returns 0 for a null output or a failed allocation, and in the second case
// output is unchanged.
template <typename Struct, typename Char>
int SetString(const Char* src, size_t src_len, Struct* output, int copy) {
  if (!output)
    return 0;
  // Copy before freeing: |src| may be the string being replaced.
  Char* buffer = nullptr;
  if (src && src_len > 0 && copy) {
    // One extra element holds the terminator and is not counted in length: a wide "abc" allocates
    // 4 elements, copies 6 bytes and stores length 3.
    buffer = new (std::nothrow) Char[src_len + 1];
    if (!buffer)
      return 0;
    memcpy(buffer, src, src_len * sizeof(Char));
    buffer[src_len] = 0;
  }
  // When output is told to borrow the very buffer it holds, freeing that buffer would leave the
  // pointer stored below dangling, so it is kept and merely loses its dtor.
  const bool same = output->str == src;
  if (output->dtor && output->str && !(same && !copy))
    output->dtor(output->str);
  output->str = nullptr;
  output->length = 0;
  output->dtor = nullptr;
  if (!src || src_len == 0)
    return 1;
  if (copy) {
    output->str = buffer;
    output->dtor = &FreeBuffer<Char>;
  } else {
    output->str = const_cast<Char*>(src);
  }
  output->length = src_len;
  return 1;
}

template <typename Struct>
void ClearString(Struct* str) {
  if (!str)
    return;
  if (str->dtor && str->str)
    str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

// A null struct compares equal to an empty string. When one string is a prefix of the other the
// shorter sorts first: "ab" against "abc" matches for n = 2, then 2 < 3 gives -1.
template <typename Struct>
int CompareString(const Struct* a, const Struct* b) {
  const size_t la = a ? a->length : 0;
  const size_t lb = b ? b->length : 0;
  const size_t n = la < lb ? la : lb;
  for (size_t i = 0; i < n; ++i) {
    // Compare code units as unsigned values.
    typedef typename std::make_unsigned<
        typename std::remove_pointer<decltype(a->str)>::type>::type U;
    // Where char is signed, byte 0xC3 would be -61 and sort before 'a' (97); as unsigned it is 195
    // and sorts after.
    const U ca = static_cast<U>(a->str[i]);
    const U cb = static_cast<U>(b->str[i]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (la == lb)
    return 0;
  return la < lb ? -1 : 1;
}

// Embedded null characters survive both conversions.
std::wstring Utf8ToWideImpl(const char* src, size_t len) {
  if (!src || len == 0)
    return std::wstring();
  // The first call only measures; the second fills. Passing the length makes nulls count as
  // ordinary characters and adds no terminator. The UTF-8 bytes C3 A9 give n = 1. If measuring
  // fails, n is 0 and the result is empty.
  int n = MultiByteToWideChar(CP_UTF8, 0, src, static_cast<int>(len), nullptr,
                              0);
  std::wstring out(n, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, src, static_cast<int>(len), &out[0], n);
  return out;
}

std::string WideToUtf8Impl(const wchar_t* src, size_t len) {
  if (!src || len == 0)
    return std::string();
  // Windows requires the last two arguments to be null for CP_UTF8. One unit 00E9 needs 2 bytes, a
  // surrogate pair needs 4.
  int n = WideCharToMultiByte(CP_UTF8, 0, src, static_cast<int>(len), nullptr,
                              0, nullptr, nullptr);
  std::string out(n, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, src, static_cast<int>(len), &out[0], n,
                        nullptr, nullptr);
  return out;
}

}  // namespace

namespace cefimpl {
std::wstring Utf8ToWide(const std::string& s) {
  return Utf8ToWideImpl(s.data(), s.size());
}
std::string WideToUtf8(const std::wstring& s) {
  return WideToUtf8Impl(s.data(), s.size());
}
}  // namespace cefimpl

extern "C" {

int cef_string_wide_set(const wchar_t* src, size_t src_len,
                        cef_string_wide_t* output, int copy) {
  return SetString(src, src_len, output, copy);
}
int cef_string_utf8_set(const char* src, size_t src_len,
                        cef_string_utf8_t* output, int copy) {
  return SetString(src, src_len, output, copy);
}
int cef_string_utf16_set(const char16* src, size_t src_len,
                         cef_string_utf16_t* output, int copy) {
  return SetString(src, src_len, output, copy);
}

void cef_string_wide_clear(cef_string_wide_t* str) { ClearString(str); }
void cef_string_utf8_clear(cef_string_utf8_t* str) { ClearString(str); }
void cef_string_utf16_clear(cef_string_utf16_t* str) { ClearString(str); }

int cef_string_wide_cmp(const cef_string_wide_t* a, const cef_string_wide_t* b) {
  return CompareString(a, b);
}
int cef_string_utf8_cmp(const cef_string_utf8_t* a, const cef_string_utf8_t* b) {
  return CompareString(a, b);
}
int cef_string_utf16_cmp(const cef_string_utf16_t* a,
                         const cef_string_utf16_t* b) {
  return CompareString(a, b);
}

// The converted text is complete in s before output is touched, so src may be the text that output
// already owns.
int cef_string_wide_to_utf8(const wchar_t* src, size_t src_len,
                            cef_string_utf8_t* output) {
  std::string s = WideToUtf8Impl(src, src_len);
  return cef_string_utf8_set(s.data(), s.size(), output, 1);
}
int cef_string_utf8_to_wide(const char* src, size_t src_len,
                            cef_string_wide_t* output) {
  std::wstring s = Utf8ToWideImpl(src, src_len);
  return cef_string_wide_set(s.data(), s.size(), output, 1);
}
// Both types hold 16-bit units on Windows, so this is a plain copy with no conversion.
int cef_string_wide_to_utf16(const wchar_t* src, size_t src_len,
                             cef_string_utf16_t* output) {
  return cef_string_utf16_set(src, src_len, output, 1);
}
int cef_string_utf16_to_wide(const char16* src, size_t src_len,
                             cef_string_wide_t* output) {
  return cef_string_wide_set(src, src_len, output, 1);
}
int cef_string_utf8_to_utf16(const char* src, size_t src_len,
                             cef_string_utf16_t* output) {
  std::wstring s = Utf8ToWideImpl(src, src_len);
  return cef_string_utf16_set(s.data(), s.size(), output, 1);
}
int cef_string_utf16_to_utf8(const char16* src, size_t src_len,
                             cef_string_utf8_t* output) {
  std::string s = WideToUtf8Impl(src, src_len);
  return cef_string_utf8_set(s.data(), s.size(), output, 1);
}

// Widens byte by byte, 0x41 to 0x0041, with no decoding, so src must hold 7-bit ASCII.
int cef_string_ascii_to_wide(const char* src, size_t src_len,
                             cef_string_wide_t* output) {
  std::wstring s(src ? src : "", src ? src + src_len : nullptr);
  return cef_string_wide_set(s.data(), s.size(), output, 1);
}
int cef_string_ascii_to_utf16(const char* src, size_t src_len,
                              cef_string_utf16_t* output) {
  std::wstring s(src ? src : "", src ? src + src_len : nullptr);
  return cef_string_utf16_set(s.data(), s.size(), output, 1);
}

// Zeroed memory is a valid empty string with no dtor, so the set and clear functions can be used
// on it at once.
cef_string_userfree_wide_t cef_string_userfree_wide_alloc() {
  return static_cast<cef_string_userfree_wide_t>(
      calloc(1, sizeof(cef_string_wide_t)));
}
cef_string_userfree_utf8_t cef_string_userfree_utf8_alloc() {
  return static_cast<cef_string_userfree_utf8_t>(
      calloc(1, sizeof(cef_string_utf8_t)));
}
cef_string_userfree_utf16_t cef_string_userfree_utf16_alloc() {
  return static_cast<cef_string_userfree_utf16_t>(
      calloc(1, sizeof(cef_string_utf16_t)));
}

// The text goes first because its pointer and dtor live in the struct being freed. Null is
// accepted by both calls.
void cef_string_userfree_wide_free(cef_string_userfree_wide_t str) {
  ClearString(str);
  free(str);
}
void cef_string_userfree_utf8_free(cef_string_userfree_utf8_t str) {
  ClearString(str);
  free(str);
}
void cef_string_userfree_utf16_free(cef_string_userfree_utf16_t str) {
  ClearString(str);
  free(str);
}

int cef_string_utf16_to_lower(const char16* src, size_t src_len,
                              cef_string_utf16_t* output) {
  std::wstring s(src ? src : L"", src ? src_len : 0);
  if (!s.empty())
    CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
  return cef_string_utf16_set(s.data(), s.size(), output, 1);
}
int cef_string_utf16_to_upper(const char16* src, size_t src_len,
                              cef_string_utf16_t* output) {
  std::wstring s(src ? src : L"", src ? src_len : 0);
  if (!s.empty())
    CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return cef_string_utf16_set(s.data(), s.size(), output, 1);
}

// String lists: a vector of owned wide strings.
cef_string_list_t cef_string_list_alloc() {
  // The caller owns the list and must release it with cef_string_list_free, which casts back to
  // this exact vector type.
  return new std::vector<std::wstring>();
}
size_t cef_string_list_size(cef_string_list_t list) {
  return list ? static_cast<std::vector<std::wstring>*>(list)->size() : 0;
}
// On a null list or an index out of range, value is left as it was; otherwise it receives its own
// copy, which outlives the list.
int cef_string_list_value(cef_string_list_t list, size_t index,
                          cef_string_t* value) {
  auto* v = static_cast<std::vector<std::wstring>*>(list);
  if (!v || index >= v->size())
    return 0;
  const std::wstring& s = (*v)[index];
  return cef_string_utf16_set(s.data(), s.size(), value, 1);
}
// A null value still adds an empty entry, so later indexes keep their positions.
void cef_string_list_append(cef_string_list_t list, const cef_string_t* value) {
  auto* v = static_cast<std::vector<std::wstring>*>(list);
  if (!v)
    return;
  v->push_back(value && value->str ? std::wstring(value->str, value->length)
                                   : std::wstring());
}
void cef_string_list_clear(cef_string_list_t list) {
  auto* v = static_cast<std::vector<std::wstring>*>(list);
  if (v)
    v->clear();
}
void cef_string_list_free(cef_string_list_t list) {
  delete static_cast<std::vector<std::wstring>*>(list);
}
cef_string_list_t cef_string_list_copy(cef_string_list_t list) {
  auto* v = static_cast<std::vector<std::wstring>*>(list);
  return v ? new std::vector<std::wstring>(*v) : new std::vector<std::wstring>();
}

// Time: UTC through the C runtime.
int cef_time_to_timet(const cef_time_t* cef_time, time_t* time) {
  if (!cef_time || !time)
    return 0;
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  t.tm_year = cef_time->year - 1900;
  t.tm_mon = cef_time->month - 1;
  t.tm_mday = cef_time->day_of_month;
  t.tm_hour = cef_time->hour;
  t.tm_min = cef_time->minute;
  t.tm_sec = cef_time->second;
  *time = _mkgmtime(&t);
  return *time != static_cast<time_t>(-1);
}
int cef_time_from_timet(time_t time, cef_time_t* cef_time) {
  if (!cef_time)
    return 0;
  struct tm t = {};
  if (gmtime_s(&t, &time) != 0)
    return 0;
  cef_time->year = t.tm_year + 1900;
  cef_time->month = t.tm_mon + 1;
  cef_time->day_of_week = t.tm_wday;
  cef_time->day_of_month = t.tm_mday;
  cef_time->hour = t.tm_hour;
  cef_time->minute = t.tm_min;
  cef_time->second = t.tm_sec;
  cef_time->millisecond = 0;
  return 1;
}
int cef_time_to_doublet(const cef_time_t* cef_time, double* time) {
  time_t t = 0;
  if (!time || !cef_time_to_timet(cef_time, &t))
    return 0;
  *time = static_cast<double>(t) + cef_time->millisecond / 1000.0;
  return 1;
}
int cef_time_from_doublet(double time, cef_time_t* cef_time) {
  if (!cef_time_from_timet(static_cast<time_t>(time), cef_time))
    return 0;
  // Must follow cef_time_from_timet, which sets milliseconds to 0. For 1.75 the whole part is 1,
  // and 0.75 * 1000 gives 750; further digits are cut off, not rounded.
  cef_time->millisecond =
      static_cast<int>((time - static_cast<double>(static_cast<time_t>(time))) *
                       1000);
  return 1;
}
int cef_time_now(cef_time_t* cef_time) {
  return cef_time_from_timet(::time(nullptr), cef_time);
}

// Logging: everything to stderr and the debugger; a fatal message (a failed
// check) is recorded for the test control and ends the process unless a
// test made checks non-fatal.
int cef_get_min_log_level() { return 0; }
int cef_get_vlog_level(const char* file_start, size_t N) { return 0; }

}  // extern "C"

namespace cefimpl {
bool ChecksFatal();
void RecordFailedCheck(const std::string& text);
}  // namespace cefimpl

extern "C" void cef_log(const char* file, int line, int severity,
                        const char* message) {
  static const char* const kNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};
  const char* name = (severity >= 0 && severity <= 3) ? kNames[severity]
                                                       : "VERBOSE";
  char head[512];
  // Only the header is limited, to 511 characters; the message is appended afterwards at full
  // length.
  snprintf(head, sizeof(head), "[%s:%s(%d)] ", name, file ? file : "?", line);
  std::string text = std::string(head) + (message ? message : "");
  fprintf(stderr, "%s\n", text.c_str());
  fflush(stderr);
  OutputDebugStringA((text + "\n").c_str());
  if (severity >= 3) {
    // Recorded before the fatal test, so a test that made checks non-fatal can still see the
    // failure; cef_log then returns to its caller.
    cefimpl::RecordFailedCheck(text);
    if (cefimpl::ChecksFatal())
      abort();
  }
}
