#include "open_file_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace {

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

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return cancelError_ ? DialogError::Cancelled : DialogError::None;
    fileName_ = dialog.selectedFiles().constFirst();
    return DialogError::None;
}
