#pragma once

// Dialog templates of the layer's tests.
#define IDD_HIDDEN_DLG    101  // no WS_VISIBLE
#define IDD_VISIBLE_DLG   102  // WS_VISIBLE
#define IDD_OWNERDRAW_DLG 103
#define IDC_PRESS         1001
#define IDC_PICTURE       1002

// PNG fixtures (resource type "PNG").
#define IDR_PNG_RGBA      201
#define IDR_PNG_RGB       202

// Only in the probe DLL's resources.
#define IDD_PROBE_DLG     301
