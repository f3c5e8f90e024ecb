// Context menus: the engine's default model and its parameters.
#include "engine.h"
#include "include/cef_context_menu_handler.h"
#include "include/cef_menu_model.h"

namespace cefimpl {

namespace {

// Models context menus as vectors of items and supplies the parameter and callback objects that go
// with them. CreateDefaultMenu picks the items from the click's flags, and DescribeMenu reads any
// model back through its public interface. Inside a model, calls that name a command turn it into
// an index with GetIndexOf and pass it to their "At" form, which does the range check and the
// work. Additions and insertions all end in Insert. Nothing here takes a lock, so a model changed
// on one thread must not be used on another at the same time.
struct Item {
  int command_id = 0;
  cef_menu_item_type_t type = MENUITEMTYPE_COMMAND;
  std::wstring label;
  // Radio items get theirs on insertion; -1 means no group, which is also what GetGroupIdAt
  // returns for a bad index.
  int group_id = -1;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  // Decides whether the four fields below count. A key code of 0 is therefore still a valid
  // accelerator, and removing one just clears this flag.
  bool has_accelerator = false;
  int key_code = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  // Keyed by colour type and holding only colours that were set; GetColorAt reports 0 for the
  // rest.
  std::map<int, cef_color_t> colors;
  std::wstring font_list;
  // Set by InsertSubMenuAt and null for other items. Copying an Item copies the reference, so both
  // copies point to the same submenu.
  CefRefPtr<CefMenuModel> submenu;
};

class MenuModelImpl : public CefMenuModel {
 public:
  MenuModelImpl(CefRefPtr<CefMenuModelDelegate> delegate, bool submenu)
      : delegate_(delegate), submenu_(submenu), live_("CefMenuModel") {}

  bool IsSubMenu() override { return submenu_; }
  // Removes the items only; the menu's default colours remain for items added later.
  bool Clear() override {
    items_.clear();
    return true;
  }
  int GetCount() override { return static_cast<int>(items_.size()); }
  // The Add methods insert at the current count, which Insert accepts as the end position: with
  // three items, the new one gets index 3.
  bool AddSeparator() override { return InsertSeparatorAt(GetCount()); }
  bool AddItem(int command_id, const CefString& label) override {
    return InsertItemAt(GetCount(), command_id, label);
  }
  bool AddCheckItem(int command_id, const CefString& label) override {
    return InsertCheckItemAt(GetCount(), command_id, label);
  }
  bool AddRadioItem(int command_id, const CefString& label,
                    int group_id) override {
    return InsertRadioItemAt(GetCount(), command_id, label, group_id);
  }
  CefRefPtr<CefMenuModel> AddSubMenu(int command_id,
                                     const CefString& label) override {
    return InsertSubMenuAt(GetCount(), command_id, label);
  }
  // A separator keeps the default command id 0 and an empty label, which is why GetIndexOf has to
  // skip separators.
  bool InsertSeparatorAt(int index) override {
    Item item;
    item.type = MENUITEMTYPE_SEPARATOR;
    return Insert(index, item);
  }
  bool InsertItemAt(int index, int command_id,
                    const CefString& label) override {
    return Insert(index, MakeItem(command_id, MENUITEMTYPE_COMMAND, label));
  }
  bool InsertCheckItemAt(int index, int command_id,
                         const CefString& label) override {
    return Insert(index, MakeItem(command_id, MENUITEMTYPE_CHECK, label));
  }
  bool InsertRadioItemAt(int index, int command_id, const CefString& label,
                         int group_id) override {
    Item item = MakeItem(command_id, MENUITEMTYPE_RADIO, label);
    item.group_id = group_id;
    return Insert(index, item);
  }
  // The submenu gets the same delegate as its parent and reports itself as a submenu. It starts
  // empty, and the caller fills it through the returned reference, which is the same object the
  // item holds.
  CefRefPtr<CefMenuModel> InsertSubMenuAt(int index, int command_id,
                                          const CefString& label) override {
    Item item = MakeItem(command_id, MENUITEMTYPE_SUBMENU, label);
    item.submenu = new MenuModelImpl(delegate_, true);
    CefRefPtr<CefMenuModel> sub = item.submenu;
    // With an index out of range nothing is added, and the new submenu is released when the local
    // references go.
    if (!Insert(index, item))
      return nullptr;
    return sub;
  }
  // Removes the first item with this id; further items sharing it need further calls. An unknown
  // id becomes -1, which RemoveAt refuses.
  bool Remove(int command_id) override { return RemoveAt(GetIndexOf(command_id)); }
  bool RemoveAt(int index) override {
    if (!Valid(index))
      return false;
    // Later items move down by one, so indexes a caller kept for them are out of date.
    items_.erase(items_.begin() + index);
    return true;
  }
  // Finds the first match in this menu and does not look inside submenus. Separators are skipped
  // because they carry id 0: with a command, a separator and then a command with id 0, looking up
  // 0 gives index 2, not 1.
  int GetIndexOf(int command_id) override {
    for (size_t k = 0; k < items_.size(); ++k) {
      if (items_[k].command_id == command_id &&
          items_[k].type != MENUITEMTYPE_SEPARATOR)
        return static_cast<int>(k);
    }
    return -1;
  }
  int GetCommandIdAt(int index) override {
    return Valid(index) ? items_[index].command_id : -1;
  }
  // Duplicate ids are not refused. If an earlier item already has the new id, calls by id reach
  // that earlier item, and this one can be reached only by index.
  bool SetCommandIdAt(int index, int command_id) override {
    if (!Valid(index))
      return false;
    items_[index].command_id = command_id;
    return true;
  }
  CefString GetLabel(int command_id) override {
    return GetLabelAt(GetIndexOf(command_id));
  }
  CefString GetLabelAt(int index) override {
    return Valid(index) ? CefString(items_[index].label) : CefString();
  }
  bool SetLabel(int command_id, const CefString& label) override {
    return SetLabelAt(GetIndexOf(command_id), label);
  }
  bool SetLabelAt(int index, const CefString& label) override {
    if (!Valid(index))
      return false;
    items_[index].label = label.ToWString();
    return true;
  }
  MenuItemType GetType(int command_id) override {
    return GetTypeAt(GetIndexOf(command_id));
  }
  // MENUITEMTYPE_NONE marks a bad index or an unknown command, so callers can tell it from a real
  // item.
  MenuItemType GetTypeAt(int index) override {
    return Valid(index) ? items_[index].type : MENUITEMTYPE_NONE;
  }
  int GetGroupId(int command_id) override {
    return GetGroupIdAt(GetIndexOf(command_id));
  }
  int GetGroupIdAt(int index) override {
    return Valid(index) ? items_[index].group_id : -1;
  }
  bool SetGroupId(int command_id, int group_id) override {
    return SetGroupIdAt(GetIndexOf(command_id), group_id);
  }
  bool SetGroupIdAt(int index, int group_id) override {
    if (!Valid(index))
      return false;
    items_[index].group_id = group_id;
    return true;
  }
  CefRefPtr<CefMenuModel> GetSubMenu(int command_id) override {
    return GetSubMenuAt(GetIndexOf(command_id));
  }
  // Null means either a bad index or an item that has no submenu.
  CefRefPtr<CefMenuModel> GetSubMenuAt(int index) override {
    return Valid(index) ? items_[index].submenu : nullptr;
  }
  bool IsVisible(int command_id) override {
    return IsVisibleAt(GetIndexOf(command_id));
  }
  // A bad index gives false, the same answer as a hidden item. IsEnabledAt and IsCheckedAt follow
  // this rule too.
  bool IsVisibleAt(int index) override {
    return Valid(index) && items_[index].visible;
  }
  bool SetVisible(int command_id, bool visible) override {
    return SetVisibleAt(GetIndexOf(command_id), visible);
  }
  bool SetVisibleAt(int index, bool visible) override {
    if (!Valid(index))
      return false;
    items_[index].visible = visible;
    return true;
  }
  bool IsEnabled(int command_id) override {
    return IsEnabledAt(GetIndexOf(command_id));
  }
  bool IsEnabledAt(int index) override {
    return Valid(index) && items_[index].enabled;
  }
  bool SetEnabled(int command_id, bool enabled) override {
    return SetEnabledAt(GetIndexOf(command_id), enabled);
  }
  bool SetEnabledAt(int index, bool enabled) override {
    if (!Valid(index))
      return false;
    items_[index].enabled = enabled;
    return true;
  }
  bool IsChecked(int command_id) override {
    return IsCheckedAt(GetIndexOf(command_id));
  }
  bool IsCheckedAt(int index) override {
    return Valid(index) && items_[index].checked;
  }
  bool SetChecked(int command_id, bool checked) override {
    return SetCheckedAt(GetIndexOf(command_id), checked);
  }
  // Changes this item alone and does not look at its type; other items with the same group id keep
  // their state.
  bool SetCheckedAt(int index, bool checked) override {
    if (!Valid(index))
      return false;
    items_[index].checked = checked;
    return true;
  }
  bool HasAccelerator(int command_id) override {
    return HasAcceleratorAt(GetIndexOf(command_id));
  }
  bool HasAcceleratorAt(int index) override {
    return Valid(index) && items_[index].has_accelerator;
  }
  bool SetAccelerator(int command_id, int key_code, bool shift_pressed,
                      bool ctrl_pressed, bool alt_pressed) override {
    return SetAcceleratorAt(GetIndexOf(command_id), key_code, shift_pressed,
                            ctrl_pressed, alt_pressed);
  }
  // Replaces any earlier accelerator completely, modifiers included.
  bool SetAcceleratorAt(int index, int key_code, bool shift_pressed,
                        bool ctrl_pressed, bool alt_pressed) override {
    if (!Valid(index))
      return false;
    Item& item = items_[index];
    item.has_accelerator = true;
    item.key_code = key_code;
    item.shift = shift_pressed;
    item.ctrl = ctrl_pressed;
    item.alt = alt_pressed;
    return true;
  }
  bool RemoveAccelerator(int command_id) override {
    return RemoveAcceleratorAt(GetIndexOf(command_id));
  }
  // Succeeds for any valid index, even when the item had no accelerator.
  bool RemoveAcceleratorAt(int index) override {
    if (!Valid(index))
      return false;
    items_[index].has_accelerator = false;
    return true;
  }
  bool GetAccelerator(int command_id, int& key_code, bool& shift_pressed,
                      bool& ctrl_pressed, bool& alt_pressed) override {
    return GetAcceleratorAt(GetIndexOf(command_id), key_code, shift_pressed,
                            ctrl_pressed, alt_pressed);
  }
  // On failure the output parameters are left untouched, so they are meaningful only after a true
  // result.
  bool GetAcceleratorAt(int index, int& key_code, bool& shift_pressed,
                        bool& ctrl_pressed, bool& alt_pressed) override {
    if (!Valid(index) || !items_[index].has_accelerator)
      return false;
    const Item& item = items_[index];
    key_code = item.key_code;
    shift_pressed = item.shift;
    ctrl_pressed = item.ctrl;
    alt_pressed = item.alt;
    return true;
  }
  bool SetColor(int command_id, cef_menu_color_type_t color_type,
                cef_color_t color) override {
    return SetColorAt(GetIndexOf(command_id), color_type, color);
  }
  bool SetColorAt(int index, cef_menu_color_type_t color_type,
                  cef_color_t color) override {
    // Index -1 addresses the menu's default colours instead of an item, so it must be handled
    // before Valid, which would reject it. Other negative indexes still fail.
    if (index == -1) {
      default_colors_[color_type] = color;
      return true;
    }
    if (!Valid(index))
      return false;
    items_[index].colors[color_type] = color;
    return true;
  }
  bool GetColor(int command_id, cef_menu_color_type_t color_type,
                cef_color_t& color) override {
    return GetColorAt(GetIndexOf(command_id), color_type, color);
  }
  bool GetColorAt(int index, cef_menu_color_type_t color_type,
                  cef_color_t& color) override {
    const std::map<int, cef_color_t>* colors = &default_colors_;
    if (index != -1) {
      if (!Valid(index))
        return false;
      colors = &items_[index].colors;
    }
    auto it = colors->find(color_type);
    // A colour that was never set reads as 0 and the call still succeeds; false is returned only
    // for a bad index other than -1. An item without its own colour does not take the menu's
    // default here.
    color = it == colors->end() ? 0 : it->second;
    return true;
  }
  bool SetFontList(int command_id, const CefString& font_list) override {
    return SetFontListAt(GetIndexOf(command_id), font_list);
  }
  // Unlike colours, fonts have no menu-wide default, so index -1 fails here.
  bool SetFontListAt(int index, const CefString& font_list) override {
    if (!Valid(index))
      return false;
    items_[index].font_list = font_list.ToWString();
    return true;
  }

  const std::vector<Item>& items() const { return items_; }

 private:
  // Fields not passed in keep Item's defaults, so a new entry is visible, enabled and unchecked.
  static Item MakeItem(int command_id, cef_menu_item_type_t type,
                       const CefString& label) {
    Item item;
    item.command_id = command_id;
    item.type = type;
    item.label = label.ToWString();
    return item;
  }
  // True for 0 up to the count minus one. It also rejects the -1 from GetIndexOf, which is why the
  // methods taking a command id can forward the index without testing it.
  bool Valid(int index) const {
    return index >= 0 && static_cast<size_t>(index) < items_.size();
  }
  // Accepts one position more than Valid: an index equal to the count appends. With three items, 0
  // to 3 are allowed, and 4 or -1 leaves the menu unchanged. Items at or after the position move
  // up by one.
  bool Insert(int index, const Item& item) {
    if (index < 0 || static_cast<size_t>(index) > items_.size())
      return false;
    items_.insert(items_.begin() + index, item);
    return true;
  }

  // Passed on to each submenu created from this model; null in the engine's default menu.
  CefRefPtr<CefMenuModelDelegate> delegate_;
  bool submenu_;
  std::vector<Item> items_;
  std::map<int, cef_color_t> default_colors_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(MenuModelImpl);
};

// Describes one menu request by values fixed at construction. The type flags, edit flags and two
// URLs come from the creator; the remaining answers are constants or derived from the flags, so
// they cannot contradict them.
class ContextMenuParamsImpl : public CefContextMenuParams {
 public:
  ContextMenuParamsImpl(int type_flags, int edit_flags,
                        const std::wstring& page_url,
                        const std::wstring& frame_url)
      : type_flags_(type_flags),
        edit_flags_(edit_flags),
        page_url_(page_url),
        frame_url_(frame_url),
        live_("CefContextMenuParams") {}

  int GetXCoord() override { return 10; }
  int GetYCoord() override { return 10; }
  TypeFlags GetTypeFlags() override {
    return static_cast<TypeFlags>(type_flags_);
  }
  CefString GetLinkUrl() override { return CefString(); }
  CefString GetUnfilteredLinkUrl() override { return CefString(); }
  CefString GetSourceUrl() override { return CefString(); }
  bool HasImageContents() override { return false; }
  CefString GetTitleText() override { return CefString(); }
  CefString GetPageUrl() override { return page_url_; }
  CefString GetFrameUrl() override { return frame_url_; }
  CefString GetFrameCharset() override { return CefString(); }
  MediaType GetMediaType() override { return CM_MEDIATYPE_NONE; }
  MediaStateFlags GetMediaStateFlags() override {
    return CM_MEDIAFLAG_NONE;
  }
  // Follows the selection flag, so a handler gets non-empty text exactly when the flags say
  // something is selected.
  CefString GetSelectionText() override {
    return (type_flags_ & CM_TYPEFLAG_SELECTION) ? L"selection" : L"";
  }
  CefString GetMisspelledWord() override { return CefString(); }
  // Returns false and leaves the caller's vector as it was, without clearing it.
  bool GetDictionarySuggestions(std::vector<CefString>& suggestions) override {
    return false;
  }
  // Tests the same flag as the first branch of CreateDefaultMenu, so given equal flags an editable
  // field and the editing menu go together.
  bool IsEditable() override { return (type_flags_ & CM_TYPEFLAG_EDITABLE) != 0; }
  bool IsSpellCheckEnabled() override { return false; }
  EditStateFlags GetEditStateFlags() override {
    return static_cast<EditStateFlags>(edit_flags_);
  }
  bool IsCustomMenu() override { return false; }
  bool IsPepperMenu() override { return false; }

 private:
  int type_flags_;
  int edit_flags_;
  std::wstring page_url_;
  std::wstring frame_url_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(ContextMenuParamsImpl);
};

// Neither answer has an effect or is recorded. What can be observed is the object's lifetime,
// through its live count.
class RunContextMenuCallbackImpl : public CefRunContextMenuCallback {
 public:
  RunContextMenuCallbackImpl() : live_("CefRunContextMenuCallback") {}
  void Continue(int command_id, EventFlags event_flags) override {}
  void Cancel() override {}

 private:
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(RunContextMenuCallbackImpl);
};

}  // namespace

// The engine's own menu, English labels: an editable field gets the editing
// commands, selected text gets Copy, and a page gets navigation and page
// commands.
CefRefPtr<CefMenuModel> CreateDefaultMenu(int type_flags, int edit_flags) {
  CefRefPtr<MenuModelImpl> model = new MenuModelImpl(nullptr, false);
  // The first matching kind wins. An editable field with selected text gets the nine editing
  // entries, not the single Copy, and selected text on a page gets only Copy. When no flag
  // matches, the model is returned empty rather than null.
  if (type_flags & CM_TYPEFLAG_EDITABLE) {
    model->AddItem(MENU_ID_UNDO, "&Undo");
    model->AddItem(MENU_ID_REDO, "&Redo");
    model->AddSeparator();
    model->AddItem(MENU_ID_CUT, "Cu&t");
    model->AddItem(MENU_ID_COPY, "&Copy");
    model->AddItem(MENU_ID_PASTE, "&Paste");
    model->AddItem(MENU_ID_DELETE, "&Delete");
    model->AddSeparator();
    model->AddItem(MENU_ID_SELECT_ALL, "Select &all");
    // Items start enabled, so each command is set from its own edit flag, and only after it was
    // added, since the lookup by id must find it. With CM_EDITFLAG_CAN_COPY alone, Copy stays
    // enabled and the other six commands are disabled.
    model->SetEnabled(MENU_ID_UNDO, (edit_flags & CM_EDITFLAG_CAN_UNDO) != 0);
    model->SetEnabled(MENU_ID_REDO, (edit_flags & CM_EDITFLAG_CAN_REDO) != 0);
    model->SetEnabled(MENU_ID_CUT, (edit_flags & CM_EDITFLAG_CAN_CUT) != 0);
    model->SetEnabled(MENU_ID_COPY, (edit_flags & CM_EDITFLAG_CAN_COPY) != 0);
    model->SetEnabled(MENU_ID_PASTE, (edit_flags & CM_EDITFLAG_CAN_PASTE) != 0);
    model->SetEnabled(MENU_ID_DELETE,
                      (edit_flags & CM_EDITFLAG_CAN_DELETE) != 0);
    model->SetEnabled(MENU_ID_SELECT_ALL,
                      (edit_flags & CM_EDITFLAG_CAN_SELECT_ALL) != 0);
  } else if (type_flags & CM_TYPEFLAG_SELECTION) {
    // Stays enabled whatever the edit flags say, since this branch does not read them.
    model->AddItem(MENU_ID_COPY, "&Copy");
  } else if (type_flags & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) {
    model->AddItem(MENU_ID_BACK, "&Back");
    model->AddItem(MENU_ID_FORWARD, "&Forward");
    model->AddItem(MENU_ID_RELOAD, "Re&load");
    model->AddSeparator();
    model->AddItem(MENU_ID_PRINT, "&Print...");
    model->AddItem(MENU_ID_VIEW_SOURCE, "View s&ource");
    // No history here.
    model->SetEnabled(MENU_ID_BACK, false);
    model->SetEnabled(MENU_ID_FORWARD, false);
  }
  // The returned reference is taken before the local one is released, so the model survives the
  // return.
  return model.get();
}

// Lists the entries of one level in order; a submenu appears as a single entry without its
// contents. A null model gives an empty list, the same as a menu without items.
std::vector<ceftest::MenuItem> DescribeMenu(CefRefPtr<CefMenuModel> model) {
  std::vector<ceftest::MenuItem> out;
  if (!model)
    return out;
  for (int k = 0; k < model->GetCount(); ++k) {
    ceftest::MenuItem item;
    item.type = model->GetTypeAt(k);
    // Separators are reported with id 0 whatever the model says, so descriptions compare equal
    // even if another model gives its separators a different id.
    item.command_id =
        item.type == MENUITEMTYPE_SEPARATOR ? 0 : model->GetCommandIdAt(k);
    item.label = model->GetLabelAt(k).ToWString();
    item.enabled = model->IsEnabledAt(k);
    item.visible = model->IsVisibleAt(k);
    out.push_back(item);
  }
  return out;
}

CefRefPtr<CefContextMenuParams> CreateContextMenuParams(
    int type_flags,
    int edit_flags,
    const std::wstring& page_url,
    const std::wstring& frame_url) {
  return new ContextMenuParamsImpl(type_flags, edit_flags, page_url,
                                   frame_url);
}

CefRefPtr<CefRunContextMenuCallback> CreateRunContextMenuCallback() {
  return new RunContextMenuCallbackImpl();
}

}  // namespace cefimpl

// Makes an empty top-level menu. Submenus come from InsertSubMenuAt, which sets the submenu flag
// that is false here.
CefRefPtr<CefMenuModel> CefMenuModel::CreateMenuModel(
    CefRefPtr<CefMenuModelDelegate> delegate) {
  return new cefimpl::MenuModelImpl(delegate, false);
}
