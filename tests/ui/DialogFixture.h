/*
 * Gives the dialog tests a real CBuilderDlg driven by a host that records requests and replays
 * queued answers. A test usually writes its files, calls Start, queues replies on the host and
 * then clicks; the helpers read the result back from the controls, the entries, the message boxes
 * or the settings file. The current directory belongs to the whole process, so SetUp switches it
 * to the temporary folder and TearDown restores it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "ProfileReads.h"
#include "TempDir.h"
#include "formats/profile/ProfileFile.h"
#include "platform/Path.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel::test {

inline constexpr char kAppName[] = "vantrel-builder";

// Runs the dialog headless in a fresh folder that is also the current directory,
// as if the program had been started there.
class DialogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    // The dialog goes first, while its folder is still current. Leaving the folder before the
    // members are destroyed matters because Windows cannot remove a directory that is some
    // process's current one.
    void TearDown() override {
        dlg.reset();
        std::filesystem::current_path(saved_);
    }

    // Settings and files meant for start-up must be in place before this call. On a second call
    // the new dialog is constructed before the old is released, so reset dlg first when that
    // matters.
    void Start() {
        dlg = std::make_unique<CBuilderDlg>(kAppName);
        dlg->Create(host);
    }
    // The user types only into what is on screen: shows the options column.
    void ShowOptions() {
        // The button toggles, so an unconditional click would hide a column that is already open.
        if (!dlg->panelExpanded()) {
            dlg->UserClick(kIdTogglePanel);
        }
    }
    std::string Ini() const { return dir.file("NGP.ini"); }
    void WriteIni(std::string_view text) const { dir.write("NGP.ini", text); }
    std::string IniValue(const char* section, const char* key) const {
        // The fallback differs from an empty string, so a missing key can be told from an empty
        // value.
        return ReadProfileString(section, key, "<none>", 0x4000, Ini());
    }

    // A ROM whose bytes after offset 16 make it a game of its own.
    std::string Rom(const std::string& name, std::size_t size = 100) const {
        std::string bytes(16, 'h');
        bytes += name;
        // The name is kept whole even if it exceeds size. For "a.ngp" at 100 bytes that is 16 + 5
        // + 79 of padding; a longer name makes a larger file.
        bytes.resize(std::max(size, bytes.size()), 'r');
        return dir.write(name, bytes);
    }
    void AddFiles(const std::vector<std::string>& names, int filterIndex = 1) {
        std::vector<std::string> paths;
        paths.reserve(names.size());
        for (const auto& name : names) {
            // An existing file is used as it is, so a test can prepare its own size or content; a
            // missing one is created with 100 bytes.
            paths.push_back(std::filesystem::exists(dir.file(name)) ? dir.file(name) : Rom(name));
        }
        host.ChooseNext(paths, filterIndex);
        dlg->UserClick(kIdAddFiles);
    }

    ListBox& List() const { return dlg->Item<ListBox>(kIdRomList); }
    Button& Box(int id) const { return dlg->Item<Button>(id); }
    bool Checked(int id) const { return Box(id).GetCheck() != 0; }
    bool Enabled(int id) const { return dlg->GetDlgItem(id)->IsWindowEnabled(); }
    const std::string& Text(int id) const { return dlg->GetDlgItem(id)->Text(); }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        rows.reserve(static_cast<std::size_t>(List().GetCount()));
        for (int i = 0; i < List().GetCount(); ++i) {
            rows.push_back(List().GetText(i));
        }
        return rows;
    }
    // What every list operation must leave true.
    void ExpectInStep() const {
        // The dialog keeps its own current index and byte total beside the list box, and both have
        // to follow each change of rows.
        EXPECT_EQ(dlg->currentIndex(), List().GetCurSel());
        std::int64_t sum = 0;
        for (int i = 0; i < List().GetCount(); ++i) {
            sum += dlg->EntryAt(i)->size;
        }
        EXPECT_EQ(dlg->totalBytes(), sum);
    }
    // Copies the texts in the order shown, from the start or the last ClearRecords, so the result
    // outlives later clearing.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& box : host.messageBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the dialog goes before the host it was created
    // with, and both before the folder.
    TempDir dir;
    HeadlessHost host;
    std::unique_ptr<CBuilderDlg> dlg;

  private:
    std::filesystem::path saved_;
};

}  // namespace vantrel::test
