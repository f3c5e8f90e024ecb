// C++ wrappers of the C structs: CefStructBase and its typedefs.
#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
#pragma once

#include <string.h>

#include "include/internal/cef_string.h"
#include "include/internal/cef_string_list.h"
#include "include/internal/cef_types.h"

// Derives from the C struct so that fields are used directly. |traits|
// gives init (after zero-fill), clear (frees owned members) and set (copies
// or attaches members).
template <class traits>
class CefStructBase : public traits::struct_type {
 public:
  // Gives derived classes and callers the C type under one name, whatever the traits are.
  typedef typename traits::struct_type struct_type;

  CefStructBase() : attached_to_(NULL) { Init(); }
  virtual ~CefStructBase() {
    // Only clear if not attached to another struct.
    if (!attached_to_)
      Clear(this);
  }

  // The fields are zeroed before the assignment because traits::set replaces members of an
  // existing struct; string members holding garbage could not be replaced.
  CefStructBase(const CefStructBase& r) {
    Init();
    *this = r;
  }
  // Takes a plain C struct as a deep copy, so the wrapper does not depend on the lifetime of the
  // source.
  CefStructBase(const struct_type& r) {
    Init();
    *this = r;
  }

  // Clears to the fresh state.
  void Reset() {
    // Clear must come first: Init zero-fills the struct, and string pointers overwritten before
    // being freed would leak.
    Clear(this);
    Init();
  }

  // Takes over the members of |source| without copying them.
  void AttachTo(struct_type& source) {
    // Members the wrapper owns are freed before they are overwritten. When it is already attached,
    // the string members were borrowed from the earlier source and are not freed here.
    if (!attached_to_)
      Clear(this);
    // Remembering the source marks the members as borrowed, which is what stops the destructor
    // from freeing them. The source must therefore outlive the attachment.
    attached_to_ = &source;
    traits::set(&source, this, false);
  }

  // Hands the members back to |target| and detaches.
  void DetachTo(struct_type& target) {
    if (attached_to_ != &target) {
      // Copy the values into |target| when it is not the attached struct.
      traits::set(this, &target, true);
    }
    attached_to_ = NULL;
    Reset();
  }

  // With copy true the strings are duplicated; with copy false they are only referenced. This call
  // does not touch attached_to_, so it does not change what the destructor does.
  void Set(const struct_type& source, bool copy) {
    traits::set(&source, this, copy);
  }

  // Forwards to the struct overload, so that only the C fields are assigned and attached_to_ keeps
  // its own value. The implicit operator would copy that pointer and the raw string pointers as
  // well.
  CefStructBase& operator=(const CefStructBase& s) {
    return operator=(static_cast<const struct_type&>(s));
  }

  // Always copies deeply, so both sides can be changed or destroyed independently afterwards.
  CefStructBase& operator=(const struct_type& s) {
    Set(s, true);
    return *this;
  }

 protected:
  void Init() {
    // The cast and the size limit the fill to the C struct. Zeroing the whole object would also
    // wipe the vtable pointer that the virtual destructor brings in.
    memset(static_cast<struct_type*>(this), 0, sizeof(struct_type));
    attached_to_ = NULL;
    // Runs after the zero-fill, so the traits need to set only the fields whose fresh value is not
    // zero, such as size.
    traits::init(this);
  }

  static void Clear(struct_type* s) { traits::clear(s); }

  // The struct whose members are borrowed, or NULL when this object owns its members. The pointer
  // is not owned.
  struct_type* attached_to_;
};

// A point has no owned members, so init and clear are empty and set can ignore copy: plain
// assignment is already a full copy.
struct CefPointTraits {
  typedef cef_point_t struct_type;
  static inline void init(struct_type* s) {}
  static inline void clear(struct_type* s) {}
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    *target = *src;
  }
};

// Adds constructors and helpers but no data members, so the state stays entirely in the C struct
// and the base class.
class CefPoint : public CefStructBase<CefPointTraits> {
 public:
  typedef CefStructBase<CefPointTraits> parent;

  CefPoint() {}
  CefPoint(const cef_point_t& r) : parent(r) {}
  CefPoint(const CefPoint& r) : parent(r) {}
  CefPoint(int x, int y) { Set(x, y); }

  // Needs both coordinates to be zero or negative: (0, -3) counts as empty, (5, 0) does not.
  bool IsEmpty() const { return x <= 0 && y <= 0; }
  void Set(int x_val, int y_val) { x = x_val, y = y_val; }
};

inline bool operator==(const CefPoint& a, const CefPoint& b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const CefPoint& a, const CefPoint& b) {
  return !(a == b);
}

// As with points, there is nothing to allocate or free, so both copy modes come to the same
// assignment.
struct CefRectTraits {
  typedef cef_rect_t struct_type;
  static inline void init(struct_type* s) {}
  static inline void clear(struct_type* s) {}
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    *target = *src;
  }
};

class CefRect : public CefStructBase<CefRectTraits> {
 public:
  typedef CefStructBase<CefRectTraits> parent;

  CefRect() {}
  CefRect(const cef_rect_t& r) : parent(r) {}
  CefRect(const CefRect& r) : parent(r) {}
  CefRect(int x, int y, int width, int height) { Set(x, y, width, height); }

  // A single side of zero or less is enough, unlike CefPoint::IsEmpty, which needs both values.
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int x_val, int y_val, int width_val, int height_val) {
    x = x_val, y = y_val, width = width_val, height = height_val;
  }
  // The left and top edges belong to the rectangle, the right and bottom ones do not. With x = 10
  // and width = 5, the columns 10 to 14 are inside and 15 is outside, so adjoining rectangles do
  // not share a point.
  bool Contains(int point_x, int point_y) const {
    return (point_x >= x) && (point_x < x + width) && (point_y >= y) &&
           (point_y < y + height);
  }
  bool Contains(const CefPoint& point) const {
    return Contains(point.x, point.y);
  }
};

inline bool operator==(const CefRect& a, const CefRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height;
}
inline bool operator!=(const CefRect& a, const CefRect& b) {
  return !(a == b);
}

// Plain numbers only, hence the empty init and clear.
struct CefSizeTraits {
  typedef cef_size_t struct_type;
  static inline void init(struct_type* s) {}
  static inline void clear(struct_type* s) {}
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    *target = *src;
  }
};

class CefSize : public CefStructBase<CefSizeTraits> {
 public:
  typedef CefStructBase<CefSizeTraits> parent;

  CefSize() {}
  CefSize(const cef_size_t& r) : parent(r) {}
  CefSize(const CefSize& r) : parent(r) {}
  CefSize(int width, int height) { Set(width, height); }

  // Zero or negative in either direction means no area, the same rule as for CefRect.
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int width_val, int height_val) {
    width = width_val, height = height_val;
  }
};

inline bool operator==(const CefSize& a, const CefSize& b) {
  return a.width == b.width && a.height == b.height;
}
inline bool operator!=(const CefSize& a, const CefSize& b) {
  return !(a == b);
}

struct CefRangeTraits {
  typedef cef_range_t struct_type;
  static inline void init(struct_type* s) {}
  static inline void clear(struct_type* s) {}
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    *target = *src;
  }
};

class CefRange : public CefStructBase<CefRangeTraits> {
 public:
  typedef CefStructBase<CefRangeTraits> parent;

  CefRange() {}
  CefRange(const cef_range_t& r) : parent(r) {}
  CefRange(const CefRange& r) : parent(r) {}
  CefRange(int from, int to) { Set(from, to); }

  // Only equal ends are empty. The order is not checked, so a reversed range such as 5 to 3 is
  // reported as not empty.
  bool IsEmpty() const { return from == to; }
  void Set(int from_val, int to_val) { from = from_val, to = to_val; }
};

inline bool operator==(const CefRange& a, const CefRange& b) {
  return a.from == b.from && a.to == b.to;
}
inline bool operator!=(const CefRange& a, const CefRange& b) {
  return !(a == b);
}

// Four integers without ownership, so set needs no distinction between copying and attaching.
struct CefInsetsTraits {
  typedef cef_insets_t struct_type;
  static inline void init(struct_type* s) {}
  static inline void clear(struct_type* s) {}
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    *target = *src;
  }
};

class CefInsets : public CefStructBase<CefInsetsTraits> {
 public:
  typedef CefStructBase<CefInsetsTraits> parent;

  CefInsets() {}
  CefInsets(const cef_insets_t& r) : parent(r) {}
  CefInsets(const CefInsets& r) : parent(r) {}
  CefInsets(int top, int left, int bottom, int right) {
    Set(top, left, bottom, right);
  }

  // Compares with zero exactly, so negative insets count as set.
  bool IsEmpty() const {
    return top == 0 && left == 0 && bottom == 0 && right == 0;
  }
  void Set(int top_val, int left_val, int bottom_val, int right_val) {
    top = top_val, left = left_val, bottom = bottom_val, right = right_val;
  }
};

inline bool operator==(const CefInsets& a, const CefInsets& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom &&
         a.right == b.right;
}
inline bool operator!=(const CefInsets& a, const CefInsets& b) {
  return !(a == b);
}

// Calendar time with conversions done by the engine.
class CefTime : public cef_time_t {
 public:
  // Starts with all fields zero, which is not a real date because months and days begin at 1; fill
  // it before converting.
  CefTime() { Init(); }
  // Assigns through the C base, which is enough because the class adds no fields of its own.
  CefTime(const cef_time_t& r) { *static_cast<cef_time_t*>(this) = r; }
  explicit CefTime(time_t r) { SetTimeT(r); }

  void Init() { memset(static_cast<cef_time_t*>(this), 0, sizeof(cef_time_t)); }
  void SetTimeT(time_t r) { cef_time_from_timet(r, this); }
  // The local starts at 0, so that is what the caller gets if the engine's conversion leaves it
  // untouched.
  time_t GetTimeT() const {
    time_t time = 0;
    cef_time_to_timet(this, &time);
    return time;
  }
};

// Relies on variables named src, target and copy in the function that uses it, so it fits only the
// set functions of the traits below.
#define CEF_STRUCT_COPY_STRING(name) \
  cef_string_set(src->name.str, src->name.length, &target->name, copy)

// Unlike the geometry traits, these manage owned strings. A string field added to cef_settings_t
// has to be added to both clear and set, or it leaks or is silently lost in copies.
struct CefSettingsTraits {
  typedef cef_settings_t struct_type;

  // The struct is already zero-filled here, so the remaining fields keep zero or empty as their
  // fresh value.
  static inline void init(struct_type* s) { s->size = sizeof(struct_type); }

  // Touches the string fields alone; numbers and enums hold no memory and are reset by Init's
  // zero-fill.
  static inline void clear(struct_type* s) {
    cef_string_clear(&s->browser_subprocess_path);
    cef_string_clear(&s->framework_dir_path);
    cef_string_clear(&s->main_bundle_path);
    cef_string_clear(&s->cache_path);
    cef_string_clear(&s->root_cache_path);
    cef_string_clear(&s->user_data_path);
    cef_string_clear(&s->user_agent);
    cef_string_clear(&s->product_version);
    cef_string_clear(&s->locale);
    cef_string_clear(&s->log_file);
    cef_string_clear(&s->javascript_flags);
    cef_string_clear(&s->resources_dir_path);
    cef_string_clear(&s->locales_dir_path);
    cef_string_clear(&s->accept_language_list);
    cef_string_clear(&s->application_client_id_for_file_scanning);
  }

  // Copies each field except size, which stays what the target's own init made it. The copy flag
  // affects only the strings; numbers are assigned in either mode.
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    target->no_sandbox = src->no_sandbox;
    CEF_STRUCT_COPY_STRING(browser_subprocess_path);
    CEF_STRUCT_COPY_STRING(framework_dir_path);
    CEF_STRUCT_COPY_STRING(main_bundle_path);
    target->chrome_runtime = src->chrome_runtime;
    target->multi_threaded_message_loop = src->multi_threaded_message_loop;
    target->external_message_pump = src->external_message_pump;
    target->windowless_rendering_enabled = src->windowless_rendering_enabled;
    target->command_line_args_disabled = src->command_line_args_disabled;
    CEF_STRUCT_COPY_STRING(cache_path);
    CEF_STRUCT_COPY_STRING(root_cache_path);
    CEF_STRUCT_COPY_STRING(user_data_path);
    target->persist_session_cookies = src->persist_session_cookies;
    target->persist_user_preferences = src->persist_user_preferences;
    CEF_STRUCT_COPY_STRING(user_agent);
    CEF_STRUCT_COPY_STRING(product_version);
    CEF_STRUCT_COPY_STRING(locale);
    CEF_STRUCT_COPY_STRING(log_file);
    target->log_severity = src->log_severity;
    CEF_STRUCT_COPY_STRING(javascript_flags);
    CEF_STRUCT_COPY_STRING(resources_dir_path);
    CEF_STRUCT_COPY_STRING(locales_dir_path);
    target->pack_loading_disabled = src->pack_loading_disabled;
    target->remote_debugging_port = src->remote_debugging_port;
    target->uncaught_exception_stack_size = src->uncaught_exception_stack_size;
    target->ignore_certificate_errors = src->ignore_certificate_errors;
    target->background_color = src->background_color;
    CEF_STRUCT_COPY_STRING(accept_language_list);
    CEF_STRUCT_COPY_STRING(application_client_id_for_file_scanning);
  }
};

typedef CefStructBase<CefSettingsTraits> CefSettings;

// Follows the same pattern for the per-browser struct: clear must list each string field and set
// must list each field but size.
struct CefBrowserSettingsTraits {
  typedef cef_browser_settings_t struct_type;

  static inline void init(struct_type* s) { s->size = sizeof(struct_type); }

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->standard_font_family);
    cef_string_clear(&s->fixed_font_family);
    cef_string_clear(&s->serif_font_family);
    cef_string_clear(&s->sans_serif_font_family);
    cef_string_clear(&s->cursive_font_family);
    cef_string_clear(&s->fantasy_font_family);
    cef_string_clear(&s->default_encoding);
    cef_string_clear(&s->accept_language_list);
  }

  // The cef_state_t switches are copied as they are, so STATE_DEFAULT stays a deferral to the
  // engine and is not resolved to on or off.
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    target->windowless_frame_rate = src->windowless_frame_rate;
    CEF_STRUCT_COPY_STRING(standard_font_family);
    CEF_STRUCT_COPY_STRING(fixed_font_family);
    CEF_STRUCT_COPY_STRING(serif_font_family);
    CEF_STRUCT_COPY_STRING(sans_serif_font_family);
    CEF_STRUCT_COPY_STRING(cursive_font_family);
    CEF_STRUCT_COPY_STRING(fantasy_font_family);
    target->default_font_size = src->default_font_size;
    target->default_fixed_font_size = src->default_fixed_font_size;
    target->minimum_font_size = src->minimum_font_size;
    target->minimum_logical_font_size = src->minimum_logical_font_size;
    CEF_STRUCT_COPY_STRING(default_encoding);
    target->remote_fonts = src->remote_fonts;
    target->javascript = src->javascript;
    target->javascript_close_windows = src->javascript_close_windows;
    target->javascript_access_clipboard = src->javascript_access_clipboard;
    target->javascript_dom_paste = src->javascript_dom_paste;
    target->plugins = src->plugins;
    target->universal_access_from_file_urls =
        src->universal_access_from_file_urls;
    target->file_access_from_file_urls = src->file_access_from_file_urls;
    target->web_security = src->web_security;
    target->image_loading = src->image_loading;
    target->image_shrink_standalone_to_fit =
        src->image_shrink_standalone_to_fit;
    target->text_area_resize = src->text_area_resize;
    target->tab_to_links = src->tab_to_links;
    target->local_storage = src->local_storage;
    target->databases = src->databases;
    target->application_cache = src->application_cache;
    target->webgl = src->webgl;
    target->background_color = src->background_color;
    CEF_STRUCT_COPY_STRING(accept_language_list);
  }
};

typedef CefStructBase<CefBrowserSettingsTraits> CefBrowserSettings;

#undef CEF_STRUCT_COPY_STRING

// Wrappers of the handler structs (key/mouse events, popup features, ...).
#include "include/internal/cef_types_wrappers_handlers.inc"

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
