#ifndef CEF_INCLUDE_CEF_X509_CERTIFICATE_H_
#define CEF_INCLUDE_CEF_X509_CERTIFICATE_H_
#pragma once

#include "include/cef_base.h"

// Certificate subject or issuer. Only passed around as a pointer here.
class CefX509CertPrincipal : public virtual CefBaseRefCounted {};

// A certificate chain. Only passed around as a pointer here.
class CefX509Certificate : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_X509_CERTIFICATE_H_
