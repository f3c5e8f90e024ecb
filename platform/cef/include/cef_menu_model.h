/*
 * Builds and edits a menu as an ordered list of items that can be reached either by command id or
 * by position. Items are appended with the Add calls or placed with the Insert calls, and their
 * properties are then read or changed through paired methods, where the At form takes an index. A
 * submenu is itself a CefMenuModel, so nested menus are filled through the model that creating the
 * submenu returns. For a menu the client creates, a chosen command comes back through the delegate
 * passed at creation.
 */
#ifndef CEF_INCLUDE_CEF_MENU_MODEL_H_
#define CEF_INCLUDE_CEF_MENU_MODEL_H_
#pragma once

#include "include/cef_base.h"
#include "include/cef_menu_model_delegate.h"

// A menu the engine builds (context menus) or the client creates. Every
// operation returns false / -1 / empty when the id or index is unknown.
// Browser process UI thread only.
class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  typedef cef_menu_item_type_t MenuItemType;

  // Of the delegate's own events only ExecuteCommand is pure virtual, so a delegate that just
  // handles choices can leave the rest at their default bodies.
  CEF_EXPORT static CefRefPtr<CefMenuModel> CreateMenuModel(
      CefRefPtr<CefMenuModelDelegate> delegate);

  virtual bool IsSubMenu() = 0;
  virtual bool Clear() = 0;
  virtual int GetCount() = 0;

  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int command_id, const CefString& label) = 0;
  virtual bool AddCheckItem(int command_id, const CefString& label) = 0;
  // Radio items that share |group_id| form one exclusive set; the group is kept apart from the
  // command id, which still names the single item.
  virtual bool AddRadioItem(int command_id,
                            const CefString& label,
                            int group_id) = 0;
  // Returns the nested model rather than a bool, so failure shows as a null pointer; check it
  // before adding items to it.
  virtual CefRefPtr<CefMenuModel> AddSubMenu(int command_id,
                                             const CefString& label) = 0;

  // Inserting moves later items up by one. With items A, B at 0, 1, an insert at 1 leaves B at 2,
  // so an index saved earlier now names another item, while B's command id still finds B.
  virtual bool InsertSeparatorAt(int index) = 0;
  virtual bool InsertItemAt(int index,
                            int command_id,
                            const CefString& label) = 0;
  virtual bool InsertCheckItemAt(int index,
                                 int command_id,
                                 const CefString& label) = 0;
  virtual bool InsertRadioItemAt(int index,
                                 int command_id,
                                 const CefString& label,
                                 int group_id) = 0;
  virtual CefRefPtr<CefMenuModel> InsertSubMenuAt(int index,
                                                  int command_id,
                                                  const CefString& label) = 0;

  virtual bool Remove(int command_id) = 0;
  // Later items move down by one. To remove several by index, go from the highest down: removing 1
  // and then 2 from A, B, C, D takes B and D, not B and C.
  virtual bool RemoveAt(int index) = 0;

  // Converts an id to a position that holds only until the next insert or removal; test for -1
  // before using it, since the color calls give index -1 a meaning of its own.
  virtual int GetIndexOf(int command_id) = 0;
  virtual int GetCommandIdAt(int index) = 0;
  virtual bool SetCommandIdAt(int index, int command_id) = 0;

  virtual CefString GetLabel(int command_id) = 0;
  virtual CefString GetLabelAt(int index) = 0;
  virtual bool SetLabel(int command_id, const CefString& label) = 0;
  virtual bool SetLabelAt(int index, const CefString& label) = 0;

  virtual MenuItemType GetType(int command_id) = 0;
  virtual MenuItemType GetTypeAt(int index) = 0;

  virtual int GetGroupId(int command_id) = 0;
  virtual int GetGroupIdAt(int index) = 0;
  virtual bool SetGroupId(int command_id, int group_id) = 0;
  virtual bool SetGroupIdAt(int index, int group_id) = 0;

  virtual CefRefPtr<CefMenuModel> GetSubMenu(int command_id) = 0;
  virtual CefRefPtr<CefMenuModel> GetSubMenuAt(int index) = 0;

  virtual bool IsVisible(int command_id) = 0;
  virtual bool IsVisibleAt(int index) = 0;
  virtual bool SetVisible(int command_id, bool visible) = 0;
  virtual bool SetVisibleAt(int index, bool visible) = 0;

  virtual bool IsEnabled(int command_id) = 0;
  virtual bool IsEnabledAt(int index) = 0;
  virtual bool SetEnabled(int command_id, bool enabled) = 0;
  virtual bool SetEnabledAt(int index, bool enabled) = 0;

  // Check and radio items only.
  virtual bool IsChecked(int command_id) = 0;
  virtual bool IsCheckedAt(int index) = 0;
  virtual bool SetChecked(int command_id, bool checked) = 0;
  virtual bool SetCheckedAt(int index, bool checked) = 0;

  virtual bool HasAccelerator(int command_id) = 0;
  virtual bool HasAcceleratorAt(int index) = 0;
  virtual bool SetAccelerator(int command_id,
                              int key_code,
                              bool shift_pressed,
                              bool ctrl_pressed,
                              bool alt_pressed) = 0;
  virtual bool SetAcceleratorAt(int index,
                                int key_code,
                                bool shift_pressed,
                                bool ctrl_pressed,
                                bool alt_pressed) = 0;
  virtual bool RemoveAccelerator(int command_id) = 0;
  virtual bool RemoveAcceleratorAt(int index) = 0;
  // The result comes back through the reference parameters, so use them only when the call returns
  // true.
  virtual bool GetAccelerator(int command_id,
                              int& key_code,
                              bool& shift_pressed,
                              bool& ctrl_pressed,
                              bool& alt_pressed) = 0;
  virtual bool GetAcceleratorAt(int index,
                                int& key_code,
                                bool& shift_pressed,
                                bool& ctrl_pressed,
                                bool& alt_pressed) = 0;

  // A color of 0 restores the default; index -1 sets the menu-wide default.
  virtual bool SetColor(int command_id,
                        cef_menu_color_type_t color_type,
                        cef_color_t color) = 0;
  virtual bool SetColorAt(int index,
                          cef_menu_color_type_t color_type,
                          cef_color_t color) = 0;
  // The bool reports whether the lookup worked and |color| carries the value, so a color of 0 is
  // not a sign of failure.
  virtual bool GetColor(int command_id,
                        cef_menu_color_type_t color_type,
                        cef_color_t& color) = 0;
  virtual bool GetColorAt(int index,
                          cef_menu_color_type_t color_type,
                          cef_color_t& color) = 0;

  virtual bool SetFontList(int command_id, const CefString& font_list) = 0;
  // As with colors, index -1 addresses the menu-wide default instead of one item.
  virtual bool SetFontListAt(int index, const CefString& font_list) = 0;
};

#endif  // CEF_INCLUDE_CEF_MENU_MODEL_H_
