// Value containers and process messages, with CEF's type rules:
// - GetType of an index past the end is VTYPE_INVALID;
// - a getter of the wrong type gives the empty value (false, 0, "", null),
//   except that GetDouble reads an integer as a double;
// - SetSize and a Set* past the end pad with null elements;
// - strings keep every character, embedded null characters included;
// - GetList / GetDictionary / GetBinary give copies of the child.
#include <string.h>

#include "engine.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace cefimpl {

namespace {

// Stores every value as a tree of plain Nodes and wraps the trees in reference-counted objects
// behind the CEF value and message interfaces. Setters turn a wrapper into a Node through the
// NodeFrom* functions, and getters build a new wrapper from a Node through MakeBinary,
// MakeDictionary, MakeList or ValueImpl. Both directions copy the whole subtree, so containers
// never share children. The one object handed out live is a message's argument list. Read-only
// state belongs to the wrapper and not to the Node, so it is lost when a value is copied into
// another container.
struct Node {
  // The null default matters: growing a list with resize() creates default Nodes, and those must
  // read as null elements.
  CefValueType type = VTYPE_NULL;
  bool b = false;
  int i = 0;
  double d = 0;
  std::wstring s;
  std::vector<unsigned char> bin;
  std::vector<Node> list;
  std::map<std::wstring, Node> dict;

  // Compares deeply, and only the field that the type selects. An int 1 and a double 1.0 are
  // unequal because the types differ first, and a double NaN is unequal even to itself.
  bool Equals(const Node& o) const {
    if (type != o.type)
      return false;
    switch (type) {
      case VTYPE_BOOL:
        return b == o.b;
      case VTYPE_INT:
        return i == o.i;
      case VTYPE_DOUBLE:
        return d == o.d;
      case VTYPE_STRING:
        return s == o.s;
      case VTYPE_BINARY:
        return bin == o.bin;
      case VTYPE_LIST:
        // The size test comes first because the loop indexes both lists by this list's length.
        if (list.size() != o.list.size())
          return false;
        for (size_t k = 0; k < list.size(); ++k) {
          if (!list[k].Equals(o.list[k]))
            return false;
        }
        return true;
      case VTYPE_DICTIONARY: {
        if (dict.size() != o.dict.size())
          return false;
        // Both maps iterate in sorted key order, so walking them side by side pairs equal keys
        // whatever the order of insertion. The equal sizes checked above keep the second iterator
        // in range.
        auto a = dict.begin();
        auto c = o.dict.begin();
        for (; a != dict.end(); ++a, ++c) {
          if (a->first != c->first || !a->second.Equals(c->second))
            return false;
        }
        return true;
      }
      // Null carries no data, so two null Nodes are equal by type alone.
      default:
        return true;
    }
  }
};

Node NullNode() { return Node(); }

class BinaryValueImpl;
class DictionaryValueImpl;
class ListValueImpl;

// Declared ahead because the container classes call these in their inline getters and setters,
// while the bodies need the complete classes.
CefRefPtr<CefBinaryValue> MakeBinary(const Node& n);
CefRefPtr<CefDictionaryValue> MakeDictionary(const Node& n);
CefRefPtr<CefListValue> MakeList(const Node& n);
// The NodeFrom* functions share one contract: on success *out is replaced as a whole by a deep
// copy, and on failure it is left untouched. A null reference fails too, since dynamic_cast of a
// null pointer gives null.
bool NodeFromBinary(CefRefPtr<CefBinaryValue> v, Node* out);
bool NodeFromDictionary(CefRefPtr<CefDictionaryValue> v, Node* out);
bool NodeFromList(CefRefPtr<CefListValue> v, Node* out);

bool GetBoolOf(const Node& n) { return n.type == VTYPE_BOOL ? n.b : false; }
int GetIntOf(const Node& n) { return n.type == VTYPE_INT ? n.i : 0; }
// The conversion goes one way: an int 7 reads as 7.0 here, but GetIntOf on a double 7.0 gives 0.
double GetDoubleOf(const Node& n) {
  if (n.type == VTYPE_DOUBLE)
    return n.d;
  if (n.type == VTYPE_INT)
    return n.i;
  return 0;
}
CefString GetStringOf(const Node& n) {
  if (n.type != VTYPE_STRING || n.s.empty())
    return CefString();
  // The last argument asks for a copy, so the result doesn't point into the Node, which may be
  // changed or destroyed while the caller still holds the string.
  return CefString(n.s.data(), n.s.size(), true);
}

Node StringNode(const CefString& value) {
  Node n;
  n.type = VTYPE_STRING;
  // The explicit length keeps embedded nulls, where assigning from a bare pointer would stop at
  // the first one. An empty CefString may have a null c_str(), so it is not passed to assign.
  if (value.length() > 0)
    n.s.assign(value.c_str(), value.length());
  return n;
}

class ValueImpl;
bool NodeFromValue(CefRefPtr<CefValue> v, Node* out);

// Immutable after construction: there are no setters, so the reference from data() stays valid and
// unchanged for as long as the object lives.
class BinaryValueImpl : public CefBinaryValue {
 public:
  explicit BinaryValueImpl(std::vector<unsigned char> data)
      : data_(std::move(data)), live_("CefBinaryValue") {}
  const std::vector<unsigned char>& data() const { return data_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsSame(CefRefPtr<CefBinaryValue> that) override {
    return that.get() == this;
  }
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override {
    Node n;
    return NodeFromBinary(that, &n) && n.bin == data_;
  }
  CefRefPtr<CefBinaryValue> Copy() override {
    return new BinaryValueImpl(data_);
  }
  size_t GetSize() override { return data_.size(); }
  size_t GetData(void* buffer, size_t buffer_size,
                 size_t data_offset) override {
    // Rejecting an offset at or past the end also protects the unsigned subtraction below from
    // wrapping to a huge count.
    if (!buffer || data_offset >= data_.size())
      return 0;
    size_t n = data_.size() - data_offset;
    // Clamps to the room in the buffer. With 5 bytes stored, offset 3 and a 10-byte buffer, 2
    // bytes are copied and 2 is returned; with a 1-byte buffer it is 1.
    if (n > buffer_size)
      n = buffer_size;
    memcpy(buffer, data_.data() + data_offset, n);
    return n;
  }

 private:
  std::vector<unsigned char> data_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(BinaryValueImpl);
};

class DictionaryValueImpl : public CefDictionaryValue {
 public:
  explicit DictionaryValueImpl(bool read_only)
      : read_only_(read_only), live_("CefDictionaryValue") {}
  // Direct access that skips the read-only check. MakeDictionary fills a new object through it,
  // and NodeFromDictionary reads through it.
  std::map<std::wstring, Node>& items() { return items_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override {
    return that.get() == this;
  }
  // Compares snapshots of both contents; the read-only flag plays no part. Passing this makes a
  // temporary reference, so the object must already be held by a CefRefPtr, or releasing the
  // temporary would delete it.
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override {
    Node a, b;
    return NodeFromDictionary(this, &a) && NodeFromDictionary(that, &b) &&
           a.Equals(b);
  }
  // The copy is always writable, even when this dictionary is read-only.
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override {
    DictionaryValueImpl* copy = new DictionaryValueImpl(false);
    for (const auto& kv : items_) {
      // Only lists and dictionaries count as empty children; nulls and empty strings stay. For
      // example {"a": [], "b": ""} is copied as {"b": ""}.
      if (exclude_empty_children &&
          ((kv.second.type == VTYPE_LIST && kv.second.list.empty()) ||
           (kv.second.type == VTYPE_DICTIONARY && kv.second.dict.empty())))
        continue;
      copy->items_.insert(kv);
    }
    return copy;
  }
  size_t GetSize() override { return items_.size(); }
  bool Clear() override {
    if (read_only_)
      return false;
    items_.clear();
    return true;
  }
  bool HasKey(const CefString& key) override {
    return items_.count(key.ToWString()) != 0;
  }
  // Appends in sorted key order and doesn't clear what the caller's vector already holds.
  bool GetKeys(KeyList& keys) override {
    for (const auto& kv : items_)
      keys.push_back(kv.first);
    return true;
  }
  bool Remove(const CefString& key) override {
    if (read_only_)
      return false;
    // False also when the key was absent, so the result tells whether an entry was really removed.
    return items_.erase(key.ToWString()) != 0;
  }
  // Tells a missing key (VTYPE_INVALID) from a key that holds null (VTYPE_NULL); the typed getters
  // give the same empty value for both.
  CefValueType GetType(const CefString& key) override {
    const Node* n = Find(key);
    return n ? n->type : VTYPE_INVALID;
  }
  // Defined below ValueImpl, because creating one needs the complete class.
  CefRefPtr<CefValue> GetValue(const CefString& key) override;
  bool GetBool(const CefString& key) override {
    const Node* n = Find(key);
    return n ? GetBoolOf(*n) : false;
  }
  int GetInt(const CefString& key) override {
    const Node* n = Find(key);
    return n ? GetIntOf(*n) : 0;
  }
  double GetDouble(const CefString& key) override {
    const Node* n = Find(key);
    return n ? GetDoubleOf(*n) : 0;
  }
  CefString GetString(const CefString& key) override {
    const Node* n = Find(key);
    return n ? GetStringOf(*n) : CefString();
  }
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override {
    const Node* n = Find(key);
    return n && n->type == VTYPE_BINARY ? MakeBinary(*n) : nullptr;
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override {
    const Node* n = Find(key);
    return n && n->type == VTYPE_DICTIONARY ? MakeDictionary(*n) : nullptr;
  }
  CefRefPtr<CefListValue> GetList(const CefString& key) override {
    const Node* n = Find(key);
    return n && n->type == VTYPE_LIST ? MakeList(*n) : nullptr;
  }
  // Conversion runs before Put, so a null or foreign value returns false and leaves the existing
  // entry as it was. The other setters that take an object follow the same order.
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override {
    Node n;
    return NodeFromValue(value, &n) && Put(key, n);
  }
  bool SetNull(const CefString& key) override { return Put(key, NullNode()); }
  bool SetBool(const CefString& key, bool value) override {
    Node n;
    n.type = VTYPE_BOOL;
    n.b = value;
    return Put(key, n);
  }
  bool SetInt(const CefString& key, int value) override {
    Node n;
    n.type = VTYPE_INT;
    n.i = value;
    return Put(key, n);
  }
  bool SetDouble(const CefString& key, double value) override {
    Node n;
    n.type = VTYPE_DOUBLE;
    n.d = value;
    return Put(key, n);
  }
  bool SetString(const CefString& key, const CefString& value) override {
    return Put(key, StringNode(value));
  }
  bool SetBinary(const CefString& key,
                 CefRefPtr<CefBinaryValue> value) override {
    Node n;
    return NodeFromBinary(value, &n) && Put(key, n);
  }
  bool SetDictionary(const CefString& key,
                     CefRefPtr<CefDictionaryValue> value) override {
    Node n;
    return NodeFromDictionary(value, &n) && Put(key, n);
  }
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override {
    Node n;
    return NodeFromList(value, &n) && Put(key, n);
  }

 private:
  // The pointer leads into items_ and is good only until that entry is removed, so callers read it
  // at once and don't keep it.
  const Node* Find(const CefString& key) {
    auto it = items_.find(key.ToWString());
    return it == items_.end() ? nullptr : &it->second;
  }
  // The single write path of all setters, which is why the read-only check sits here. It adds the
  // key or replaces its old value, whatever type that had.
  bool Put(const CefString& key, const Node& n) {
    if (read_only_)
      return false;
    items_[key.ToWString()] = n;
    return true;
  }

  bool read_only_;
  std::map<std::wstring, Node> items_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

class ListValueImpl : public CefListValue {
 public:
  explicit ListValueImpl(bool read_only)
      : read_only_(read_only), live_("CefListValue") {}
  // Not guarded by read_only_. CopyMessageReadOnly relies on this to fill an argument list that
  // was created read-only.
  std::vector<Node>& items() { return items_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return owned_; }
  bool IsReadOnly() override { return read_only_; }
  // Identity, not content: two GetList calls on the same element give objects that are equal but
  // not the same.
  bool IsSame(CefRefPtr<CefListValue> that) override {
    return that.get() == this;
  }
  bool IsEqual(CefRefPtr<CefListValue> that) override {
    Node a, b;
    return NodeFromList(this, &a) && NodeFromList(that, &b) && a.Equals(b);
  }
  CefRefPtr<CefListValue> Copy() override {
    ListValueImpl* copy = new ListValueImpl(false);
    copy->items_ = items_;
    return copy;
  }
  // Shrinking drops the elements at the tail; growing keeps the old ones in place.
  bool SetSize(size_t size) override {
    if (read_only_)
      return false;
    items_.resize(size);
    return true;
  }
  size_t GetSize() override { return items_.size(); }
  bool Clear() override {
    if (read_only_)
      return false;
    items_.clear();
    return true;
  }
  bool Remove(size_t index) override {
    if (read_only_ || index >= items_.size())
      return false;
    // Later elements move down by one, so indexes held by the caller shift: after Remove(0) on [a,
    // b, c], index 0 is b.
    items_.erase(items_.begin() + index);
    return true;
  }
  CefValueType GetType(size_t index) override {
    return index < items_.size() ? items_[index].type : VTYPE_INVALID;
  }
  CefRefPtr<CefValue> GetValue(size_t index) override;
  bool GetBool(size_t index) override {
    return index < items_.size() ? GetBoolOf(items_[index]) : false;
  }
  int GetInt(size_t index) override {
    return index < items_.size() ? GetIntOf(items_[index]) : 0;
  }
  double GetDouble(size_t index) override {
    return index < items_.size() ? GetDoubleOf(items_[index]) : 0;
  }
  CefString GetString(size_t index) override {
    return index < items_.size() ? GetStringOf(items_[index]) : CefString();
  }
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override {
    return index < items_.size() && items_[index].type == VTYPE_BINARY
               ? MakeBinary(items_[index])
               : nullptr;
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override {
    return index < items_.size() && items_[index].type == VTYPE_DICTIONARY
               ? MakeDictionary(items_[index])
               : nullptr;
  }
  CefRefPtr<CefListValue> GetList(size_t index) override {
    return index < items_.size() && items_[index].type == VTYPE_LIST
               ? MakeList(items_[index])
               : nullptr;
  }
  bool SetValue(size_t index, CefRefPtr<CefValue> value) override {
    Node n;
    return NodeFromValue(value, &n) && Put(index, n);
  }
  bool SetNull(size_t index) override { return Put(index, NullNode()); }
  bool SetBool(size_t index, bool value) override {
    Node n;
    n.type = VTYPE_BOOL;
    n.b = value;
    return Put(index, n);
  }
  bool SetInt(size_t index, int value) override {
    Node n;
    n.type = VTYPE_INT;
    n.i = value;
    return Put(index, n);
  }
  bool SetDouble(size_t index, double value) override {
    Node n;
    n.type = VTYPE_DOUBLE;
    n.d = value;
    return Put(index, n);
  }
  bool SetString(size_t index, const CefString& value) override {
    return Put(index, StringNode(value));
  }
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override {
    Node n;
    return NodeFromBinary(value, &n) && Put(index, n);
  }
  bool SetDictionary(size_t index,
                     CefRefPtr<CefDictionaryValue> value) override {
    Node n;
    return NodeFromDictionary(value, &n) && Put(index, n);
  }
  // The argument is copied before this list is touched, so a list can be put into itself without
  // forming a cycle: with L = [1], L.SetList(1, L) gives [1, [1]].
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override {
    Node n;
    return NodeFromList(value, &n) && Put(index, n);
  }

  // Outside the CEF interface; the constructor of ProcessMessageImpl calls it. The flag is only
  // reported by IsOwned and changes no other behaviour.
  void set_owned(bool owned) { owned_ = owned; }

 private:
  // Writes past the end grow the list first. With 2 elements, Put at index 4 resizes to 5: indexes
  // 2 and 3 become null and 4 gets the value. The read-only check must come before the resize.
  bool Put(size_t index, const Node& n) {
    if (read_only_)
      return false;
    if (index >= items_.size())
      items_.resize(index + 1);
    items_[index] = n;
    return true;
  }

  bool read_only_;
  bool owned_ = false;
  std::vector<Node> items_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

// A holder for one Node of any type. It is always writable, even when GetValue took it from a
// read-only container, because it owns its own copy.
class ValueImpl : public CefValue {
 public:
  explicit ValueImpl(const Node& n) : node_(n), live_("CefValue") {}
  const Node& node() const { return node_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return false; }
  bool IsSame(CefRefPtr<CefValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefValue> that) override {
    Node n;
    return NodeFromValue(that, &n) && n.Equals(node_);
  }
  CefRefPtr<CefValue> Copy() override { return new ValueImpl(node_); }
  CefValueType GetType() override { return node_.type; }
  bool GetBool() override { return GetBoolOf(node_); }
  int GetInt() override { return GetIntOf(node_); }
  double GetDouble() override { return GetDoubleOf(node_); }
  CefString GetString() override { return GetStringOf(node_); }
  CefRefPtr<CefBinaryValue> GetBinary() override {
    return node_.type == VTYPE_BINARY ? MakeBinary(node_) : nullptr;
  }
  CefRefPtr<CefDictionaryValue> GetDictionary() override {
    return node_.type == VTYPE_DICTIONARY ? MakeDictionary(node_) : nullptr;
  }
  CefRefPtr<CefListValue> GetList() override {
    return node_.type == VTYPE_LIST ? MakeList(node_) : nullptr;
  }
  bool SetNull() override {
    // Each scalar setter starts from a fresh Node so that nothing of the former value remains.
    // DescribeList copies the scalar fields without looking at the type and would otherwise report
    // leftovers.
    node_ = Node();
    return true;
  }
  bool SetBool(bool value) override {
    node_ = Node();
    node_.type = VTYPE_BOOL;
    node_.b = value;
    return true;
  }
  bool SetInt(int value) override {
    node_ = Node();
    node_.type = VTYPE_INT;
    node_.i = value;
    return true;
  }
  bool SetDouble(double value) override {
    node_ = Node();
    node_.type = VTYPE_DOUBLE;
    node_.d = value;
    return true;
  }
  bool SetString(const CefString& value) override {
    node_ = StringNode(value);
    return true;
  }
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override {
    // Writes straight into node_, which works because a rejected argument leaves it unchanged: the
    // old value survives a false result.
    return NodeFromBinary(value, &node_);
  }
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override {
    return NodeFromDictionary(value, &node_);
  }
  bool SetList(CefRefPtr<CefListValue> value) override {
    return NodeFromList(value, &node_);
  }

 private:
  Node node_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(ValueImpl);
};

// The result is detached: changing it doesn't change the dictionary until it is stored again with
// SetValue. A missing key gives null, while a key holding null gives a CefValue of type
// VTYPE_NULL.
CefRefPtr<CefValue> DictionaryValueImpl::GetValue(const CefString& key) {
  const Node* n = Find(key);
  return n ? new ValueImpl(*n) : nullptr;
}

CefRefPtr<CefValue> ListValueImpl::GetValue(size_t index) {
  return index < items_.size() ? new ValueImpl(items_[index]) : nullptr;
}

CefRefPtr<CefBinaryValue> MakeBinary(const Node& n) {
  return new BinaryValueImpl(n.bin);
}
// The new object is writable and independent, so edits to a child fetched with GetDictionary reach
// the parent only through SetDictionary.
CefRefPtr<CefDictionaryValue> MakeDictionary(const Node& n) {
  DictionaryValueImpl* d = new DictionaryValueImpl(false);
  d->items() = n.dict;
  return d;
}
CefRefPtr<CefListValue> MakeList(const Node& n) {
  ListValueImpl* l = new ListValueImpl(false);
  l->items() = n.list;
  return l;
}

// Values made elsewhere than this engine are not accepted.
bool NodeFromBinary(CefRefPtr<CefBinaryValue> v, Node* out) {
  BinaryValueImpl* impl = dynamic_cast<BinaryValueImpl*>(v.get());
  if (!impl)
    return false;
  *out = Node();
  out->type = VTYPE_BINARY;
  out->bin = impl->data();
  return true;
}
// Copies the items but not the read-only flag, so a read-only dictionary stored in a container
// comes back writable from GetDictionary.
bool NodeFromDictionary(CefRefPtr<CefDictionaryValue> v, Node* out) {
  DictionaryValueImpl* impl = dynamic_cast<DictionaryValueImpl*>(v.get());
  if (!impl)
    return false;
  Node n;
  n.type = VTYPE_DICTIONARY;
  n.dict = impl->items();
  *out = n;
  return true;
}
bool NodeFromList(CefRefPtr<CefListValue> v, Node* out) {
  ListValueImpl* impl = dynamic_cast<ListValueImpl*>(v.get());
  if (!impl)
    return false;
  Node n;
  n.type = VTYPE_LIST;
  n.list = impl->items();
  *out = n;
  return true;
}
bool NodeFromValue(CefRefPtr<CefValue> v, Node* out) {
  ValueImpl* impl = dynamic_cast<ValueImpl*>(v.get());
  if (!impl)
    return false;
  *out = impl->node();
  return true;
}

// Pairs a name with one argument list that lives as long as the message and takes the same
// read-only state. The name has no setter and is fixed at construction.
class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(const CefString& name, bool read_only)
      : name_(name.ToWString()),
        read_only_(read_only),
        args_(new ListValueImpl(read_only)),
        live_("CefProcessMessage") {
    args_->set_owned(true);
  }
  ListValueImpl* args() { return args_.get(); }

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }
  // Gives a writable message even from a read-only one; the arguments are copied deeply, so the
  // two can then be changed separately.
  CefRefPtr<CefProcessMessage> Copy() override {
    ProcessMessageImpl* copy = new ProcessMessageImpl(name_, false);
    copy->args_->items() = args_->items();
    return copy;
  }
  CefString GetName() override { return name_; }
  // Returns the live list and not a copy: what a caller sets on it becomes part of the message.
  // The list has its own reference count, so it may outlive the message.
  CefRefPtr<CefListValue> GetArgumentList() override { return args_.get(); }

 private:
  std::wstring name_;
  bool read_only_;
  CefRefPtr<ListValueImpl> args_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace

// Takes a snapshot that later edits to the original's argument list can't reach, and whose own
// list refuses every setter. Null or a message of another implementation gives null.
CefRefPtr<CefProcessMessage> CopyMessageReadOnly(
    CefRefPtr<CefProcessMessage> message) {
  ProcessMessageImpl* impl = dynamic_cast<ProcessMessageImpl*>(message.get());
  if (!impl)
    return nullptr;
  ProcessMessageImpl* copy = new ProcessMessageImpl(impl->GetName(), true);
  // Filled through items(), because the list is already read-only and its setters would return
  // false.
  copy->args()->items() = impl->args()->items();
  return copy;
}

// Flattens the top level for tests. Binary, list and dictionary elements report only their type,
// without content. An unrecognized or null list gives the same empty result as a list with no
// elements.
std::vector<ceftest::ListElement> DescribeList(CefRefPtr<CefListValue> list) {
  std::vector<ceftest::ListElement> out;
  ListValueImpl* impl = dynamic_cast<ListValueImpl*>(list.get());
  if (!impl)
    return out;
  for (const Node& n : impl->items()) {
    ceftest::ListElement e;
    // The fields that don't match the type hold their defaults, since Nodes are built fresh for
    // each value.
    e.type = n.type;
    e.b = n.b;
    e.i = n.i;
    e.d = n.d;
    e.s = n.s;
    out.push_back(e);
  }
  return out;
}

}  // namespace cefimpl

using namespace cefimpl;

// A new value starts as VTYPE_NULL and takes its type from the first setter that succeeds.
CefRefPtr<CefValue> CefValue::Create() { return new ValueImpl(Node()); }

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data,
                                                 size_t data_size) {
  // No empty binary is ever created; the caller gets null and must check for it.
  if (!data || data_size == 0)
    return nullptr;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // The bytes are copied, so the caller may free or reuse its buffer after the call.
  return new BinaryValueImpl(std::vector<unsigned char>(p, p + data_size));
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new DictionaryValueImpl(false);
}

CefRefPtr<CefListValue> CefListValue::Create() {
  return new ListValueImpl(false);
}

// Starts with an empty, writable argument list, to be filled through GetArgumentList.
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new ProcessMessageImpl(name, false);
}
