#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/GapBuffer.h"
#include "window/DialogTemplate.h"

namespace vantrel {

// What changed in a control, so a host can redraw just that.
enum class ControlChangeKind {
    kText,
    kCheck,
    kEnabled,
    kImage,
    kLimit,
    kRowInserted,  // row = index
    kRowDeleted,   // row = index
    kRowsReset,
    kRowSelected,  // row = new selection or -1
    kToolTip,
    kPicture,
    kGauge,  // fill, warning or shorter labels; the text comes as kText
};

struct ControlChange {
    ControlChangeKind kind;
    int row = -1;
};

class Control;

// Told of every change to a control's state.
class ControlObserver {
  public:
    virtual void ControlChanged(const Control& control, const ControlChange& change) = 0;

  protected:
    ~ControlObserver() = default;
};

// Icons the program draws from its own resources.
enum class IconId {
    kNone = 0,
    kApp = 128,
    kAdd = 134,
    kRemove = 135,
    kSave = 139,
};

// State shared by every control; the kinds below add their own.
class Control {
  public:
    Control(const ControlTemplate& tmpl, ControlObserver& observer);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int id() const { return tmpl_.id; }
    ControlKind kind() const { return tmpl_.kind; }
    const ControlTemplate& tmpl() const { return tmpl_; }
    bool HasStyle(std::uint32_t style) const { return (tmpl_.style & style) != 0; }

    bool IsWindowEnabled() const { return enabled_; }
    void EnableWindow(bool enable);

    const std::string& Text() const { return text_; }
    // Keeps at most size - 1 characters, as a fixed buffer of that size would.
    std::string Text(std::size_t size) const;
    void SetText(std::string text);

    // What a screen reader calls the control; empty when its text says it.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Shown when the pointer rests on the control; empty for none.
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(std::string text);

  protected:
    void Notify(ControlChangeKind kind, int row = -1) const;

  private:
    ControlTemplate tmpl_;
    ControlObserver& observer_;
    bool enabled_;
    std::string text_;
    std::string name_;
    std::string toolTip_;
};

// A list of rows in the order the code puts them, each carrying one item.
class ListBox : public Control {
  public:
    using Control::Control;

    using Item = std::shared_ptr<void>;

    int AddString(std::string text, Item item = nullptr);
    struct NewRow {
        std::string text;
        Item item;
    };
    // Appends the rows with one change for them all, so a window shows a long list at
    // once rather than row by row.
    void AddStrings(std::vector<NewRow> rows);
    // Inserts before `index`; -1 appends. Returns the new row or -1.
    int InsertString(int index, std::string text, Item item = nullptr);
    // Returns the rows left, or -1 for a bad index.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(rows_.size()); }
    int GetCurSel() const { return selected_; }
    // -1 clears the selection; false for a row that does not exist.
    bool SetCurSel(int index);
    const std::string& GetText(int index) const;
    Item GetItemData(int index) const;
    bool SetItemData(int index, Item item);

    template <typename T>
    std::shared_ptr<T> GetItem(int index) const {
        return std::static_pointer_cast<T>(GetItemData(index));
    }

  private:
    struct Row {
        std::string text;
        Item item;
    };
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }

    // Rows change around the selection, where a gap buffer is cheap even for long lists.
    GapBuffer<Row> rows_;
    int selected_ = -1;
};

// Push buttons, check boxes and radio buttons.
class Button : public Control {
  public:
    using Control::Control;

    int GetCheck() const { return checked_ ? 1 : 0; }
    void SetCheck(int check);
    IconId GetImage() const { return image_; }
    void SetImage(IconId icon);

  private:
    bool checked_ = false;
    IconId image_ = IconId::kNone;
};

class Edit : public Control {
  public:
    using Control::Control;

    // Limits what the user can type, in bytes; 0 means the platform's default.
    void LimitText(std::size_t limit);
    std::size_t GetLimitText() const;
    // What typing `text` leaves in the field: cut to the limit at a character
    // boundary, and digits only for a number field.
    std::string FilterTyped(std::string_view text) const;

  private:
    std::size_t limit_ = 0;
};

class UpDown : public Control {
  public:
    using Control::Control;

    int GetPos() const { return pos_; }
    void SetPos(int pos) { pos_ = pos; }

  private:
    int pos_ = 0;
};

}  // namespace vantrel
