#pragma once

#include "include/cef_request.h"

// Adds the headers of the host's JSON text to headerMap. A null text adds
// nothing; text that is not an acceptable header object throws a
// std::exception.
void FillHeaderMapFromJson(const wchar_t* headerJson, CefRequest::HeaderMap& headerMap);
