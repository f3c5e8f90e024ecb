/*
 * Numeric ids of two dialogs, two buttons and four images; all eight differ.
 */
#pragma once

#define IDD_USER_CENTER          5
#define IDD_BROWSER_DLG          1000
#define IDC_BTN_FACEBOOK         1001
#define IDC_BTN_BIND             1004
#define IDB_PNG_FACEBOOK         1036
#define IDB_PNG_FACEBOOK_LARGE   1037
#define IDB_PNG_BIND_HOVER       1055
#define IDB_PNG_BIND             1056
