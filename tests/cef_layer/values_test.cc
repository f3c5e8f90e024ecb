// CefListValue and CefProcessMessage rules.
#include "cef_layer_test_support.h"

namespace {

// Size and type tell an empty slot from a missing one: after SetSize(3), indexes 0 to 2 are null
// and 3 is invalid. SetInt(5, 7) then grows the list to 6, which turns 3 and 4 into null slots.
TEST(ListValueTest, SetSizeAddsNullsAndMissingIndexIsInvalid) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  ASSERT_TRUE(list->SetSize(3));
  EXPECT_EQ(3u, list->GetSize());
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(VTYPE_NULL, list->GetType(i));
  EXPECT_EQ(VTYPE_INVALID, list->GetType(3));
  // Setting past the end pads with nulls.
  EXPECT_TRUE(list->SetInt(5, 7));
  EXPECT_EQ(6u, list->GetSize());
  EXPECT_EQ(VTYPE_NULL, list->GetType(4));
  EXPECT_EQ(7, list->GetInt(5));
}

// One stored value and what each getter should return for it. The set function must write to index
// 0, the slot the test reads.
struct ReadCase {
  const char* what;
  std::function<void(CefRefPtr<CefListValue>)> set;
  CefValueType type;
  std::wstring as_string;
  int as_int;
  double as_double;
  bool as_bool;
};

TEST(ListValueTest, GettersOfTheWrongTypeGiveEmptyValues) {
  // The one conversion expected is from int to double, 42 to 42.0. A double of 2.5 reads as int 0,
  // not 2, and the string "12" is not parsed as a number.
  const ReadCase cases[] = {
      {"null", [](CefRefPtr<CefListValue> l) { l->SetNull(0); }, VTYPE_NULL,
       L"", 0, 0, false},
      {"bool", [](CefRefPtr<CefListValue> l) { l->SetBool(0, true); },
       VTYPE_BOOL, L"", 0, 0, true},
      {"int", [](CefRefPtr<CefListValue> l) { l->SetInt(0, 42); }, VTYPE_INT,
       L"", 42, 42.0, false},
      {"double", [](CefRefPtr<CefListValue> l) { l->SetDouble(0, 2.5); },
       VTYPE_DOUBLE, L"", 0, 2.5, false},
      {"string", [](CefRefPtr<CefListValue> l) { l->SetString(0, "12"); },
       VTYPE_STRING, L"12", 0, 0, false},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // The list starts empty, so the write to index 0 also creates the slot.
    c.set(list);
    EXPECT_EQ(c.type, list->GetType(0));
    EXPECT_EQ(c.as_string, list->GetString(0).ToWString());
    EXPECT_EQ(c.as_int, list->GetInt(0));
    EXPECT_EQ(c.as_double, list->GetDouble(0));
    EXPECT_EQ(c.as_bool, list->GetBool(0));
  }
}

TEST(ListValueTest, StringsKeepEmbeddedNulls) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // The length 5 is needed here; without it the constructor would stop at the null and the text
  // would already be "ab".
  const std::wstring text(L"ab\0cd", 5);
  list->SetString(0, CefString(text.data(), text.size(), true));
  CefString back = list->GetString(0);
  EXPECT_EQ(5u, back.length());
  EXPECT_EQ(text, back.ToWString());
  // Cut at the first null, as a C string copy does.
  EXPECT_EQ(std::wstring(L"ab"), std::wstring(back.c_str()));
}

TEST(ProcessMessageTest, CopyIsDeepAndWritable) {
  CefRefPtr<CefProcessMessage> msg = CefProcessMessage::Create("m");
  msg->GetArgumentList()->SetString(0, "one");
  CefRefPtr<CefProcessMessage> copy = msg->Copy();
  // Writes to the copy only. If the two messages shared one argument list, the original would read
  // "two" below.
  copy->GetArgumentList()->SetString(0, "two");
  EXPECT_EQ("one", msg->GetArgumentList()->GetString(0).ToString());
  EXPECT_EQ("two", copy->GetArgumentList()->GetString(0).ToString());
  EXPECT_EQ("m", copy->GetName().ToString());
  EXPECT_TRUE(msg->IsValid());
  EXPECT_FALSE(copy->IsReadOnly());
}

}  // namespace
