#include "app/qt/ListRows.h"

#include <memory>

#include <QSignalBlocker>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVariant>

#include "app/qt/QtText.h"

namespace vantrel {

namespace {

// Set while a look for the current row is queued, so a burst of changes queues one.
constexpr char kFollowPending[] = "vantrelFollowPending";
// How many passes in a row a look may wait for the rows to be laid out; a batch is
// laid out per pass, so this covers lists of a few hundred thousand rows.
constexpr char kFollowTries[] = "vantrelFollowTries";
constexpr int kMaxFollowTries = 4096;

bool LaidOut(const QListWidget& view, const QModelIndex& index) {
    return view.visualRect(index).isValid();
}

// Room above and below a row's text: the ring of an "Å" stays clear of the focus mark
// drawn along the row's edge, at every scale.
constexpr int kRowPadding = 2;

// Every row one line of the list's font, as tall as its full ascent and descent
// with room above and below, however the row came: the style's own guess differs
// between rows measured before and after the view was shown, and cuts off accents.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return QSize(hint.width(), RowHeight(option.fontMetrics));
    }
};

}  // namespace

int RowHeight(const QFontMetrics& metrics) {
    return metrics.ascent() + metrics.descent() + 2 * kRowPadding;
}

void SetUpRowLayout(QListWidget& view) {
    // Rows are one line of text each: measuring one measures all.
    view.setUniformItemSizes(true);
    view.setLayoutMode(QListView::Batched);
    // A child of the view, which deletes it.
    view.setItemDelegate(std::make_unique<RowDelegate>(&view).release());
}

void ApplyRowChange(QListWidget& view, const ListBox& list, const ControlChange& change) {
    const QSignalBlocker blocker(&view);
    switch (change.kind) {
        case ControlChangeKind::kRowInserted:
            view.insertItem(change.row, FromUtf8(list.GetText(change.row)));
            break;
        case ControlChangeKind::kRowDeleted: {
            // takeItem hands the row over to us.
            std::unique_ptr<QListWidgetItem> gone(view.takeItem(change.row));
            break;
        }
        case ControlChangeKind::kRowsReset: {
            view.clear();
            QStringList rows;
            rows.reserve(list.GetCount());
            for (int row = 0; row < list.GetCount(); ++row) {
                rows.push_back(FromUtf8(list.GetText(row)));
            }
            view.addItems(rows);
            break;
        }
        default:
            break;
    }
}

void FollowCurrentRow(QListWidget& view) {
    if (view.property(kFollowPending).toBool()) {
        return;
    }
    view.setProperty(kFollowPending, true);
    // Looked at once the event's changes are all in, never row by row: asking where a
    // row is lays the rows out. One batch is laid out per pass of the event loop.
    QTimer::singleShot(0, &view, [&view] {
        view.setProperty(kFollowPending, false);
        const QModelIndex current = view.currentIndex();
        if (!current.isValid()) {
            return;
        }
        if (LaidOut(view, current)) {
            view.scrollTo(current);
        }
        // The scroll bar learns the list's full length only as the batches are laid
        // out, so a row beyond what it knows cannot be scrolled to yet: look again on
        // the next pass, as long as more rows are still to be laid out.
        const QRect place = view.visualRect(current);
        const bool inSight = place.isValid() && view.viewport()->rect().intersects(place);
        const int tries = view.property(kFollowTries).toInt();
        if (!inSight && tries < kMaxFollowTries && view.isVisible()) {
            view.setProperty(kFollowTries, tries + 1);
            FollowCurrentRow(view);
        } else {
            view.setProperty(kFollowTries, 0);
        }
    });
}

}  // namespace vantrel
