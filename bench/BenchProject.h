#pragma once
// Projects for the benchmarks, written by the program's own project code:
// KYR-T32 processors of the shipped model, each with the model's parameter
// set (16 windows, 32 crops, its sources, all named), 16 stored user modes
// of a full parameter block each and the rest empty, a few tasks and a
// timed-switch list - the files as the program itself writes them.
// Header only: every .cpp of this folder becomes a program of its own.

#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/TextCodec.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace benchproject {

constexpr uint16_t kT32Type = 27730;

// Fills a freshly added KYR-T32 controller as an operator's processor is
// filled after some use; n varies the bytes between processors.
inline void Fill(JxKYRController &c, int n)
{
    // The model's own windows, crops and sources, named as an operator names them.
    JxKYRModeParas &p = *c.CurrentMode;
    for (std::size_t i = 0; i < p.m_vecSource.size(); ++i)
        p.m_vecSource[i]->Source_CustName = L"输入 " + std::to_wstring(i + 1);
    for (std::size_t i = 0; i < p.m_vecCrop.size(); ++i)
        p.m_vecCrop[i]->Crop_CustName = L"截取" + std::to_wstring(i);
    for (std::size_t i = 0; i < p.m_vecWindow.size(); ++i)
        p.m_vecWindow[i]->Window_CustName = L"画面" + std::to_wstring(i + 1);
    // 16 stored modes of a full parameter block each; the rest stay empty.
    for (std::size_t i = 0; i < c.UserModes.size() && i < 16; ++i) {
        uint8_t block[2432];
        for (std::size_t b = 0; b < sizeof block; ++b)
            block[b] = static_cast<uint8_t>(b * 7 + i + n);
        JxKYRUserMode &mode = *c.UserModes[i];
        mode.SetData(block, sizeof block);
        mode.UserMode_Status = true;
        mode.UserMode_CustName = L"模式" + std::to_wstring(i + 1);
    }
    for (uint16_t t = 0; t < 4; ++t) {
        auto task = std::make_unique<JxKYRTask>();
        task->Task_ID = t;
        task->Task_DateTime = L"2024-05-0" + std::to_wstring(t + 1) + L" 08:30:00";
        c.Tasks.push_back(std::move(task));
    }
    auto cycle = std::make_unique<JxKYRCycleList>();
    for (uint16_t k = 0; k < 8; ++k) {
        auto item = std::make_unique<JxKYRCycleItem>();
        item->CycleItem_Index = k;
        cycle->m_vecItem.push_back(std::move(item));
    }
    c.CycleLists.push_back(std::move(cycle));
}

// Loads the catalogue of the Configuration folder below folder (with "/");
// false when it does not load.
inline bool LoadCatalogue(const std::string &folder)
{
    return InitDeviceCatalog(Utf8ToWide(folder));
}

// Writes count processors freshly added to a project to file (its folder
// is created). False when the model does not load or the project cannot be
// saved.
inline bool WriteFreshProject(const std::wstring &file, int count)
{
    JxKYRProject project(boost::property_tree::wptree{});
    for (int n = 0; n < count; ++n) {
        std::wstring id;
        project.AddKYR(id, L"处理器 " + std::to_wstring(n + 1), L"", L"KYR0123456789AB", KYR_COMM_NETWORK,
                       KYR_NET_TCP, nullptr, nullptr, nullptr, kT32Type, 0);
        JxKYRController *c = project.GetCurController();
        if (!c || !c->CurrentMode || c->CurrentMode->m_vecWindow.empty())
            return false;
        Fill(*c, n);
    }
    return project.SaveKYRProject(file) == 0;
}

// Writes a project of count processors to file (its folder is created), as
// the program leaves it at close: saved, opened and saved again, so every
// file is in the form each later save gives. False when the model does not
// load or the project cannot be saved.
inline bool WriteProject(const std::wstring &file, int count)
{
    if (!WriteFreshProject(file, count))
        return false;
    JxKYRProject *reopened = JxKYRProject::LoadKYRProject(file);
    const bool saved = reopened->GetItemCount() == std::size_t(count) && reopened->SaveKYRProject(file) == 0;
    delete reopened;
    return saved;
}

// What identifies a file's content on disk: a replaced file has another
// inode, a file written in place another modification time.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

inline FileStamp Stamp(const std::string &path)
{
    FileStamp s;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
    }
    return s;
}

// The stamps of the project file and of every controller file of project.
inline std::vector<FileStamp> Stamps(const JxKYRProject &project, const std::wstring &projectFile)
{
    std::vector<FileStamp> stamps{Stamp(WideToUtf8(projectFile))};
    for (const auto &item : project.GetItems())
        stamps.push_back(Stamp(WideToUtf8(KYRControllerFilePath(project.GetProjectDir(), item->id))));
    return stamps;
}

// How many of the files differ between two sets of stamps.
inline int Changed(const std::vector<FileStamp> &before, const std::vector<FileStamp> &after)
{
    int n = 0;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        n += before[i] != after[i] ? 1 : 0;
    return n;
}

} // namespace benchproject
