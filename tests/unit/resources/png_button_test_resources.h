#pragma once

// Ids of the image-button tests' own resources, clear of the library's.
#define IDD_PNG_TEST             9000
#define IDC_PNG_TEST_A           9001
#define IDC_PNG_TEST_B           9002

#define IDP_TEST_PREMULTIPLY     9100
#define IDP_TEST_RGB24           9101
#define IDP_TEST_NORMAL          9110
#define IDP_TEST_HOVER           9111
#define IDP_TEST_PRESSED         9112
#define IDP_TEST_DISABLED        9113
#define IDP_TEST_HALF_ALPHA      9120
// No resource has this id.
#define IDP_TEST_MISSING         9199
