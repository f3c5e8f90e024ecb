// Requests with CEF's header map rules.
#include <atomic>

#include "engine.h"
#include "include/cef_request.h"
#include "include/cef_request_callback.h"

namespace cefimpl {

namespace {

// Implements CefRequest in memory, together with a request callback that ignores its answers.
// CreateRequestForTest builds a request from test data, the client reads and edits it through the
// CefRequest interface, and HeadersOf turns the final header map back into plain pairs.
// CefRequest::Create gives an empty request of the same class. Header names are stored as given
// but matched by name without regard to ASCII case. This counter supplies the identifiers: the
// first request gets 1, the next 2.
std::atomic<uint64> g_next_request_id(1);

// Folds only A to Z, so other letters must match exactly. "Content-Type" equals "content-type": C
// is 67, and 67 - 65 + 97 gives 99, which is c. The length test comes first so that y[k] stays in
// range.
bool EqualsNoCase(const CefString& a, const CefString& b) {
  std::wstring x = a.ToWString();
  std::wstring y = b.ToWString();
  if (x.size() != y.size())
    return false;
  for (size_t k = 0; k < x.size(); ++k) {
    wchar_t c = x[k], d = y[k];
    if (c >= L'A' && c <= L'Z')
      c = static_cast<wchar_t>(c - L'A' + L'a');
    if (d >= L'A' && d <= L'Z')
      d = static_cast<wchar_t>(d - L'A' + L'a');
    if (c != d)
      return false;
  }
  return true;
}

class RequestImpl : public CefRequest {
 public:
  RequestImpl() : id_(g_next_request_id++), live_("CefRequest") {}

  // Not part of CefRequest, so only code holding a RequestImpl can set the kind; clients can read
  // it but not change it.
  void SetKind(ResourceType type, TransitionType transition) {
    resource_type_ = type;
    transition_ = transition;
  }

  bool IsReadOnly() override { return false; }
  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(mu_);
    return url_;
  }
  void SetURL(const CefString& url) override {
    std::lock_guard<std::mutex> lock(mu_);
    url_ = url.ToWString();
  }
  CefString GetMethod() override {
    std::lock_guard<std::mutex> lock(mu_);
    return method_;
  }
  void SetMethod(const CefString& method) override {
    std::lock_guard<std::mutex> lock(mu_);
    method_ = method.ToWString();
  }
  void SetReferrer(const CefString& referrer_url,
                   ReferrerPolicy policy) override {
    std::lock_guard<std::mutex> lock(mu_);
    referrer_ = referrer_url.ToWString();
    policy_ = policy;
  }
  CefString GetReferrerURL() override {
    std::lock_guard<std::mutex> lock(mu_);
    return referrer_;
  }
  ReferrerPolicy GetReferrerPolicy() override {
    std::lock_guard<std::mutex> lock(mu_);
    return policy_;
  }
  CefRefPtr<CefPostData> GetPostData() override { return post_data_; }
  void SetPostData(CefRefPtr<CefPostData> postData) override {
    post_data_ = postData;
  }
  void GetHeaderMap(HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mu_);
    headerMap = headers_;
  }
  void SetHeaderMap(const HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mu_);
    headers_ = headerMap;
  }
  // A missing header and one with an empty value both give an empty string. With repeated names
  // the first in map order wins.
  CefString GetHeaderByName(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = Find(name);
    return it == headers_.end() ? CefString() : it->second;
  }
  // An existing header (name compared without regard to case) keeps its
  // place and takes the new value when |overwrite| is set; otherwise it is
  // left alone. A new name is added.
  void SetHeaderByName(const CefString& name, const CefString& value,
                       bool overwrite) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = Find(name);
    if (it != headers_.end()) {
      // Only the value is assigned, so a header stored as "accept" keeps that spelling when set as
      // "Accept". Of several matching entries just the first is changed.
      if (overwrite)
        it->second = value;
      return;
    }
    headers_.insert(std::make_pair(name, value));
  }
  void Set(const CefString& url, const CefString& method,
           CefRefPtr<CefPostData> postData,
           const HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mu_);
    url_ = url.ToWString();
    method_ = method.ToWString();
    post_data_ = postData;
    headers_ = headerMap;
  }
  int GetFlags() override { return flags_; }
  void SetFlags(int flags) override { flags_ = flags; }
  CefString GetFirstPartyForCookies() override {
    std::lock_guard<std::mutex> lock(mu_);
    return first_party_;
  }
  void SetFirstPartyForCookies(const CefString& url) override {
    std::lock_guard<std::mutex> lock(mu_);
    first_party_ = url.ToWString();
  }
  ResourceType GetResourceType() override { return resource_type_; }
  TransitionType GetTransitionType() override { return transition_; }
  uint64 GetIdentifier() override { return id_; }

 private:
  // The caller must hold mu_; locking it here again would hang, as std::mutex is not recursive.
  // Entries are compared in turn so that EqualsNoCase decides the match, not the map's own key
  // order.
  HeaderMap::iterator Find(const CefString& name) {
    for (auto it = headers_.begin(); it != headers_.end(); ++it) {
      if (EqualsNoCase(it->first, name))
        return it;
    }
    return headers_.end();
  }

  std::mutex mu_;
  uint64 id_;
  std::wstring url_;
  std::wstring method_ = L"GET";
  std::wstring referrer_;
  ReferrerPolicy policy_ = REFERRER_POLICY_DEFAULT;
  std::wstring first_party_;
  CefRefPtr<CefPostData> post_data_;
  HeaderMap headers_;
  int flags_ = 0;
  ResourceType resource_type_ = RT_MAIN_FRAME;
  TransitionType transition_ = TT_EXPLICIT;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(RequestImpl);
};

// Gives clients a callback they may call at any time without effect: MakeRequest reports what
// OnBeforeResourceLoad returned and does not wait for an answer.
class RequestCallbackImpl : public CefRequestCallback {
 public:
  RequestCallbackImpl() : live_("CefRequestCallback") {}
  void Continue(bool allow) override {}
  void Cancel() override {}

 private:
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(RequestCallbackImpl);
};

}  // namespace

CefRefPtr<CefRequest> CreateRequestForTest(const ceftest::RequestInit& wanted) {
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->SetURL(wanted.url);
  request->SetMethod(wanted.method);
  CefRequest::HeaderMap map;
  // HeaderMap is a multimap, so names repeated in the test data all survive, including ones that
  // differ only in case; SetHeaderByName would keep just one.
  for (const auto& h : wanted.headers)
    map.insert(std::make_pair(CefString(h.first), CefString(h.second)));
  request->SetHeaderMap(map);
  request->SetKind(wanted.resource_type,
                   wanted.is_navigation ? TT_EXPLICIT : TT_LINK);
  return request.get();
}

// The list follows the map's order rather than the order in which headers were added.
ceftest::HeaderList HeadersOf(CefRefPtr<CefRequest> request) {
  ceftest::HeaderList out;
  CefRequest::HeaderMap map;
  request->GetHeaderMap(map);
  for (const auto& kv : map)
    out.push_back(std::make_pair(kv.first.ToWString(), kv.second.ToWString()));
  return out;
}

CefRefPtr<CefRequestCallback> CreateRequestCallback() {
  return new RequestCallbackImpl();
}

}  // namespace cefimpl

CefRefPtr<CefRequest> CefRequest::Create() {
  return new cefimpl::RequestImpl();
}
