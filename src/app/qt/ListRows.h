#pragma once

#include <QFontMetrics>
#include <QListWidget>

#include "window/Controls.h"
#include "window/DialogHost.h"

namespace vantrel {

// The list box's rows in its QListWidget. Rows are laid out in batches, so a change
// costs the same in a list of ten thousand rows as in one of ten, and removing rows one
// by one stays linear; a current row whose batch is not laid out yet is scrolled to
// once it is.
void SetUpRowLayout(QListWidget& view);
// The height of every row in a list with this font.
int RowHeight(const QFontMetrics& metrics);

// Inserts, deletes or resets rows as the model did, with the view's signals blocked;
// other changes are not rows.
void ApplyRowChange(QListWidget& view, const ListBox& list, const ControlChange& change);

// Keeps the current row in sight once the rows are laid out; for a current row that
// changed or moved, which the view scrolls to only when its batch is laid out already.
void FollowCurrentRow(QListWidget& view);

}  // namespace vantrel
