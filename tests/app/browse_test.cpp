// "Browse..." and its open-file dialog: what the dialog shows, what a choice
// or a cancel does to the sound file list, and the dialog's own properties.
// The dialog is answered with keys typed into it, as a user would.
#include "combo_box.h"
#include "form1.h"
#include "modal_user.h"
#include "open_file_dialog.h"
#include "temp_files.h"
#include "window_driver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Keeps list order and duplicates, so one comparison with the result checks the number of entries,
// their order and any repeats.
std::vector<std::string> Entries(const ComboBox* list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return entries;
}

// The names the dialog lists for its current folder.
std::set<std::string> Listed(QFileDialog& dialog)
{
    // The object names used here and in the tests belong to the widgets of Qt's own file dialog. A
    // platform's native dialog would have no such children, and the lookup would give null.
    const auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    const QAbstractItemModel* model = view->model();
    std::set<std::string> names;
    // The model is a tree of folders, so only the rows under the view's root index, the folder
    // being shown, are counted. The set makes the result independent of the dialog's sorting.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names.insert(model->index(row, 0, view->rootIndex()).data().toString().toStdString());
    return names;
}

// A window with nothing in its sound file list (the tests' own folder holds
// no WAV file), and a folder of files to choose from.
class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The tests compare the whole list and fixed indexes, so an entry already there would
        // shift every expectation.
        ASSERT_EQ(Combo1()->ListCount(), 0);
    }

    // Returns the file's path as the tests later expect to find it in the list; the contents
    // matter only where a test passes its own.
    std::string Write(const std::string& name, const wav::Bytes& bytes = wav::ToneFile({}, 441))
    {
        return soundtest::WriteFile(folder.path().toStdString(), name, bytes);
    }

    ComboBox* Combo1() const { return driver.Find<ComboBox>("Combo1"); }
    // An answer has to be registered with `user` before this is called: the tests read what the
    // answer captured as soon as the click returns.
    void ClickBrowse() { driver.Click(driver.AtControl("Command2")); }

    // Members are destroyed in reverse order, so the folder is deleted only after the window is
    // gone, and `driver` never outlives the `form` it refers to.
    QTemporaryDir folder;
    Form1 form;
    WindowDriver driver{form};
    ModalUser user;
};

TEST_F(BrowseTest, DialogShowsItsTitleTheWaveFilterAndOnlyWaveFilesAndFolders)
{
    Write("a.wav");
    Write("B.WAV");
    Write("notes.txt", {'h', 'i'});
    // Holds ".wav" in the middle of its name, so a filter that only searched for the text would
    // let it through; "B.WAV" checks that case is ignored.
    Write("beep.wav.bak");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));

    QString title, nameBox, typedFolderLeft;
    std::vector<std::string> types;
    std::set<std::string> listed;
    user.AnswerFileDialog([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        // Read before anything is typed, since ChooseInDialog uses the name box and would replace
        // the initial pattern.
        nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        const auto* typeList = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < typeList->count(); ++i)
            types.push_back(typeList->itemText(i).toStdString());

        // Typing a folder and Return goes there; the folder is read in the
        // background.
        ChooseInDialog(dialog, folder.path());
        // Waits for at least three names, not exactly three, so that a file wrongly listed ends
        // the wait too and shows up in the comparison below.
        WaitUntil([&] { return Listed(dialog).size() >= 3; });
        listed = Listed(dialog);
        // Going to a folder leaves the dialog open, so it still has to be closed before the click
        // can return.
        CancelDialog(dialog);
    });
    ClickBrowse();

    EXPECT_EQ(title, QStringLiteral("Load a Wav Sound File"));
    EXPECT_EQ(types, std::vector<std::string>{"Microsoft Wave (*.wav)"});
    EXPECT_EQ(nameBox, QStringLiteral("*.wav"));
    EXPECT_EQ(listed, (std::set<std::string>{"a.wav", "B.WAV", "sub"}));
    EXPECT_FALSE(user.GaveUp());
}

TEST_F(BrowseTest, CancelLeavesTheListAndItsSelectionWithoutAMessage)
{
    const std::string first = Write("first.wav");
    const std::string second = Write("second.wav");
    for (const std::string& path : {first, second}) {
        user.AnswerFileDialog([&](QFileDialog& dialog) { ChooseInDialog(dialog, QString::fromStdString(path)); });
        ClickBrowse();
    }
    // A choice selects the newest entry, here index 1. Moving to 0 makes a cancel that selected
    // the last entry again visible.
    Combo1()->SetListIndex(0);  // the user went back to the first

    user.AnswerFileDialog([](QFileDialog& dialog) { CancelDialog(dialog); });
    ClickBrowse();

    EXPECT_EQ(Entries(Combo1()), (std::vector<std::string>{first, second}));
    EXPECT_EQ(Combo1()->ListIndex(), 0);
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_FALSE(user.GaveUp());
}

// The dialog stands centred over the window, as far as the screen allows,
// and shows each listed file's name, size, type and date whole.
TEST_F(BrowseTest, DialogOpensOverTheWindowWithEveryColumnWhole)
{
    Write("beep.wav");
    Write("front-parking-warning-long.wav", wav::ToneFile({.channels = 2}, 44100 * 3));

    QRect placed, room;
    std::vector<std::string> cut;
    int shown = 0, viewWidth = 0, columnsWidth = 0;
    user.AnswerFileDialog([&](QFileDialog& dialog) {
        ChooseInDialog(dialog, folder.path());
        WaitUntil([&] { return Listed(dialog).size() >= 2; });
        // Lets pending layout and resize events run, so that the sizes measured next are the final
        // ones.
        QCoreApplication::processEvents();
        placed = dialog.frameGeometry();
        room = dialog.screen()->availableGeometry();
        const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            for (int column = 0; column < view->header()->count(); ++column) {
                const QModelIndex index = view->model()->index(row, column, view->rootIndex());
                ++shown;
                // The size hint is the width the cell needs to show its text in full; a narrower
                // column would cut it. The text is kept so that a failure names the cell.
                if (view->sizeHintForIndex(index).width() > view->columnWidth(column))
                    cut.push_back(index.data().toString().toStdString());
            }
        }
        viewWidth = view->viewport()->width();
        columnsWidth = view->header()->length();
        CancelDialog(dialog);
    });
    ClickBrowse();

    // Guards the next check: with no rows visited, `cut` would be empty and prove nothing.
    EXPECT_EQ(shown, 2 * 4) << "two files, four columns each";
    EXPECT_TRUE(cut.empty()) << cut.front() << " is cut";
    EXPECT_LE(columnsWidth, viewWidth) << "the columns run past the list's right edge";
    ASSERT_TRUE(room.contains(placed)) << "within the screen";
    const QPoint centre = form.frameGeometry().center();
    // Passes when the centres differ by at most a pixel, which allows for integer rounding, or
    // when the dialog touches a screen edge on this axis. With centres at 450 and 400, gaps of 0
    // and 30 pass, while gaps of 10 and 30 fail.
    const auto centredAsFarAsTheScreenAllows = [](int dialogCentre, int windowCentre, int low, int high) {
        return std::abs(dialogCentre - windowCentre) <= 1 || low == 0 || high == 0;
    };
    EXPECT_TRUE(centredAsFarAsTheScreenAllows(placed.center().x(), centre.x(), placed.left() - room.left(),
                                              room.right() - placed.right()))
        << placed.center().x() << " against the window's " << centre.x();
    EXPECT_TRUE(centredAsFarAsTheScreenAllows(placed.center().y(), centre.y(), placed.top() - room.top(),
                                              room.bottom() - placed.bottom()))
        << placed.center().y() << " against the window's " << centre.y();
    EXPECT_TRUE(placed.contains(centre)) << "over the window";
    EXPECT_FALSE(user.GaveUp());
}

// The second time the dialog is answered with the bare name in the folder it
// was taken to: the entry is still the full path.
TEST_F(BrowseTest, SameFileTwiceGivesTwoEqualEntriesWithTheSecondSelected)
{
    const std::string beep = Write("beep.wav");

    user.AnswerFileDialog([&](QFileDialog& dialog) { ChooseInDialog(dialog, QString::fromStdString(beep)); });
    ClickBrowse();
    user.AnswerFileDialog([&](QFileDialog& dialog) {
        // The folder must come first: the bare name on the next line is resolved against the
        // folder the dialog then shows.
        ChooseInDialog(dialog, folder.path());
        ChooseInDialog(dialog, QStringLiteral("beep.wav"));
    });
    ClickBrowse();

    EXPECT_EQ(Entries(Combo1()), (std::vector<std::string>{beep, beep}));
    // The texts are equal, so a selection made by searching for the path would stop at index 0.
    EXPECT_EQ(Combo1()->ListIndex(), 1);
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_FALSE(user.GaveUp());
}

// ---- The dialog's properties, for any caller --------------------------------

struct AnswerRow {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    bool cancelError;
    bool choose;  // false: the user cancels with Escape
    DialogError error;
    bool fileNameIsChoice;  // false: FileName keeps what it held before
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const AnswerRow& row, std::ostream* out)
{
    *out << row.name;
}

// The last row returns the same result as a choice does, None, so only the unchanged FileName
// tells a caller that the user cancelled.
const AnswerRow kAnswers[] = {
    {"ChoiceGivesTheFullPath", true, true, DialogError::None, true},
    {"CancelWithCancelErrorIsAnError", true, false, DialogError::Cancelled, false},
    {"CancelWithoutCancelErrorIsNone", false, false, DialogError::None, false},
};

class DialogAnswer : public ::testing::TestWithParam<AnswerRow> {};

TEST_P(DialogAnswer, ErrorAndFileNameFollowTheUsersAnswer)
{
    const AnswerRow& row = GetParam();
    QTemporaryDir folder;
    const std::string chosen = soundtest::WriteFile(folder.path().toStdString(), "horn.wav", wav::ToneFile({}, 441));
    QWidget owner;
    owner.show();
    ModalUser user;

    OpenFileDialog dialog(&owner);
    dialog.SetFilter(QStringLiteral("Sounds|*.wav"));
    // The value a cancel must leave in place and a choice must replace.
    dialog.SetFileName(QStringLiteral("*.wav"));
    dialog.SetCancelError(row.cancelError);
    user.AnswerFileDialog([&](QFileDialog& shown) {
        if (row.choose)
            ChooseInDialog(shown, QString::fromStdString(chosen));
        else
            CancelDialog(shown);
    });

    EXPECT_EQ(dialog.SetAction(OpenFileDialog::kShowOpen), row.error);
    EXPECT_EQ(dialog.FileName().toStdString(), row.fileNameIsChoice ? chosen : "*.wav");
    EXPECT_FALSE(user.GaveUp());
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(OpenFileDialog, ActionOtherThanOpenIsAnErrorAndShowsNothing)
{
    QWidget owner;
    ModalUser user;
    bool shown = false;
    // Should a dialog open after all, this records it and closes it, so the test fails instead of
    // hanging.
    user.AnswerFileDialog([&](QFileDialog& dialog) {
        shown = true;
        CancelDialog(dialog);
    });
    OpenFileDialog dialog(&owner);
    // With this set, a dialog shown and cancelled would give Cancelled, so UnknownAction below
    // can't come from a cancel.
    dialog.SetCancelError(true);

    EXPECT_EQ(dialog.SetAction(2), DialogError::UnknownAction);
    EXPECT_FALSE(shown);
}

}  // namespace
