// A regular DLL: the layer's DllMain starts this module's application.
#include <afxwin.h>

#include "../test_resource.h"
#include "probe_api.h"

namespace {

ProbeState g_state;
volatile LONG* g_exitCounter = nullptr;

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    ++g_state.initInstanceCalls;
    g_state.appInstance = m_hInstance;
    g_state.instanceHandle = AfxGetInstanceHandle();
    g_state.resourceHandle = AfxGetResourceHandle();
    g_state.appIsCurrent = AfxGetApp() == this;
    return CWinApp::InitInstance();
  }
  int ExitInstance() override {
    // The counter belongs to the caller and is written while the application shuts down, so it has
    // to stay valid until then. With none set, nothing is counted.
    if (g_exitCounter != nullptr)
      ::InterlockedIncrement(g_exitCounter);
    return CWinApp::ExitInstance();
  }
};

CProbeApp theApp;

class CProbeDialog : public CDialog {
 public:
  CProbeDialog() : CDialog(IDD_PROBE_DLG) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    EndDialog(5);
    return TRUE;
  }
};

}  // namespace

extern "C" __declspec(dllexport) void probe_get_state(ProbeState* state) { *state = g_state; }

extern "C" __declspec(dllexport) void probe_set_exit_counter(volatile LONG* counter) { g_exitCounter = counter; }

extern "C" __declspec(dllexport) INT_PTR probe_run_dialog() {
  // This has to come before the dialog is built: it makes the DLL's own module state current, so
  // that the template is looked up in the DLL's resources. The caller's state comes back when the
  // function returns.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CProbeDialog dialog;
  return dialog.DoModal();
}
