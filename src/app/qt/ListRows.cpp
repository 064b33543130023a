#include "app/qt/ListRows.h"

#include <memory>

#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include "app/qt/QtText.h"

namespace vantrel {

namespace {

// Set while a look for the current row is queued, so a burst of changes queues one.
constexpr char kFollowPending[] = "vantrelFollowPending";

bool LaidOut(const QListWidget& view, const QModelIndex& index) {
    return view.visualRect(index).isValid();
}

}  // namespace

void SetUpRowLayout(QListWidget& view) {
    // Rows are one line of text each: measuring one measures all.
    view.setUniformItemSizes(true);
    view.setLayoutMode(QListView::Batched);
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
        } else {
            FollowCurrentRow(view);
        }
    });
}

}  // namespace vantrel
