/*
 * Keeps the state of the dialog's controls in memory and reports changes to a ControlObserver,
 * which learns what changed and, for single list rows, which one. Setters store the new value
 * before they notify, so the observer sees the new state when it reads the control back. Most of
 * them stay silent when the value is already the same. List rows count from 0, and -1 stands for
 * no selection.
 */
#include "window/Controls.h"

#include <string>

#include "platform/Utf8.h"

namespace vantrel {

namespace {

// The default typing limit of an edit field.
constexpr std::size_t kDefaultEditLimit = 30000;

// GetText() returns a reference, so a bad index needs an empty string that outlives the call.
const std::string kNoText;

}  // namespace

Control::Control(const ControlTemplate& tmpl, ControlObserver& observer)
    : tmpl_(tmpl),
      observer_(observer),
      enabled_(!(tmpl.style & kStyleDisabled)),
      text_(tmpl.kind == ControlKind::kListBox ? std::string() : tmpl.text) {}

void Control::EnableWindow(bool enable) {
    if (enabled_ != enable) {
        enabled_ = enable;
        Notify(ControlChangeKind::kEnabled);
    }
}

// The size counts a terminator, as for a C buffer: 8 gives at most 7 bytes. Zero is handled first
// because size - 1 would wrap and return the whole text.
std::string Control::Text(std::size_t size) const {
    if (size == 0) {
        return {};
    }
    return text_.substr(0, size - 1);
}

void Control::SetText(std::string text) {
    if (text_ != text) {
        text_ = std::move(text);
        Notify(ControlChangeKind::kText);
    }
}

void Control::SetToolTip(std::string text) {
    if (toolTip_ != text) {
        toolTip_ = std::move(text);
        Notify(ControlChangeKind::kToolTip);
    }
}

void Control::Notify(ControlChangeKind kind, int row) const {
    observer_.ControlChanged(*this, ControlChange{kind, row});
}

int ListBox::AddString(std::string text, Item item) {
    return InsertString(-1, std::move(text), std::move(item));
}

// Sends one reset for the whole batch instead of one notice per row. Rows go at the end, so the
// selection keeps its index.
void ListBox::AddStrings(std::vector<NewRow> rows) {
    if (rows.empty()) {
        return;
    }
    for (NewRow& row : rows) {
        rows_.insert(rows_.size(), Row{std::move(row.text), std::move(row.item)});
    }
    Notify(ControlChangeKind::kRowsReset);
}

int ListBox::InsertString(int index, std::string text, Item item) {
    if (index == -1) {
        index = GetCount();
    }
    // An index equal to the count is valid and appends.
    if (index < 0 || index > GetCount()) {
        return -1;
    }
    rows_.insert(static_cast<std::size_t>(index), Row{std::move(text), std::move(item)});
    // The selection stays with its row: with row 2 selected, an insert at 1 moves it to 3. No
    // selection, -1, is below any valid index and stays.
    if (selected_ >= index) {
        ++selected_;
    }
    Notify(ControlChangeKind::kRowInserted, index);
    return index;
}

int ListBox::DeleteString(int index) {
    if (!Valid(index)) {
        return -1;
    }
    rows_.erase(static_cast<std::size_t>(index));
    // Deleting the selected row clears the selection; deleting one above it shifts it up, from 2
    // to 1. Only kRowDeleted is sent, so the observer must take the selection change from that.
    if (selected_ == index) {
        selected_ = -1;
    } else if (selected_ > index) {
        --selected_;
    }
    Notify(ControlChangeKind::kRowDeleted, index);
    return GetCount();
}

void ListBox::ResetContent() {
    rows_.clear();
    selected_ = -1;
    Notify(ControlChangeKind::kRowsReset);
}

bool ListBox::SetCurSel(int index) {
    if (index != -1 && !Valid(index)) {
        return false;
    }
    if (selected_ != index) {
        selected_ = index;
        Notify(ControlChangeKind::kRowSelected, index);
    }
    return true;
}

const std::string& ListBox::GetText(int index) const {
    return Valid(index) ? rows_[static_cast<std::size_t>(index)].text : kNoText;
}

ListBox::Item ListBox::GetItemData(int index) const {
    return Valid(index) ? rows_[static_cast<std::size_t>(index)].item : nullptr;
}

// Swaps the attached item without a notice, so a row text that depends on the item is not
// refreshed by this call.
bool ListBox::SetItemData(int index, Item item) {
    if (!Valid(index)) {
        return false;
    }
    rows_[static_cast<std::size_t>(index)].item = std::move(item);
    return true;
}

void Button::SetCheck(int check) {
    const bool checked = check != 0;
    if (checked_ != checked) {
        checked_ = checked;
        Notify(ControlChangeKind::kCheck);
    }
}

void Button::SetImage(IconId icon) {
    if (image_ != icon) {
        image_ = icon;
        Notify(ControlChangeKind::kImage);
    }
}

// Notifies even for an unchanged limit and does not shorten text already there. A limit of 0
// selects the default in GetLimitText().
void Edit::LimitText(std::size_t limit) {
    limit_ = limit;
    Notify(ControlChangeKind::kLimit);
}

std::size_t Edit::GetLimitText() const {
    return limit_ == 0 ? kDefaultEditLimit : limit_;
}

std::string Edit::FilterTyped(std::string_view text) const {
    std::string kept;
    if (HasStyle(kStyleNumber)) {
        for (const char c : text) {
            if (c >= '0' && c <= '9') {
                kept.push_back(c);
            }
        }
    } else {
        kept.assign(text);
    }
    // The cut comes after the filter, so dropped characters use up no room: in a number field
    // limited to 4, "12a345" becomes "1234".
    kept.resize(Utf8Prefix(kept, GetLimitText()));
    return kept;
}

}  // namespace vantrel
