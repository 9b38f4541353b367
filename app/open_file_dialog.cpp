#include "open_file_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

#include <algorithm>

namespace {

// The dialog's least size, in average characters of its font and in lines:
// room for a name of some 40 characters beside its size, type and date.
constexpr int kWidthInCharacters = 120;
constexpr int kHeightInLines = 28;

// "Description|patterns|..." as Qt's "Description (patterns)" filters. The
// dialog hides everything from the last parenthesis on, so the list shows
// each description exactly as given, while the patterns still apply; Qt's
// file list matches them without regard to case.
QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

// The detail columns (size, type, date) take the width of what they show,
// and the name the rest: Qt's dialog gives them fixed widths that cut a size
// or a date short. The dialog is made wide enough for all four.
void FitColumns(QFileDialog& dialog)
{
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    const QFontMetrics metrics(dialog.font());
    dialog.resize(std::max(dialog.width(), kWidthInCharacters * metrics.averageCharWidth()),
                  std::max(dialog.height(), kHeightInLines * metrics.height()));
}

// Centred over the owner's window, as far as the screen allows.
void PlaceOver(QFileDialog& dialog, const QWidget* owner)
{
    const QWidget* window = owner ? owner->window() : nullptr;
    const QScreen* screen = window ? window->screen() : dialog.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize size = dialog.size().boundedTo(room.size());
    const QPoint centre = window ? window->frameGeometry().center() : room.center();
    QRect placed(QPoint(), size);
    placed.moveCenter(centre);
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() + 1 - size.width()));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() + 1 - size.height()));
    dialog.setGeometry(placed);
}

}  // namespace

DialogError OpenFileDialog::SetAction(int16_t action)
{
    if (action != kShowOpen)
        return DialogError::UnknownAction;

    // No folder is given: the dialog opens where Qt's dialog last was, or in
    // the current folder.
    QFileDialog dialog(owner_, title_);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = NameFilters(filter_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const bool namesPair = filterIndex_ >= 1 && filterIndex_ <= filters.size();
        dialog.selectNameFilter(filters[namesPair ? filterIndex_ - 1 : 0]);
    }
    dialog.selectFile(fileName_);
    FitColumns(dialog);
    PlaceOver(dialog, owner_);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return cancelError_ ? DialogError::Cancelled : DialogError::None;
    fileName_ = dialog.selectedFiles().constFirst();
    return DialogError::None;
}
