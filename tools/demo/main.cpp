// kyr-demo-project APPDIR PORT
//
// Writes APPDIR/project/default.jxvppr and its controller file: one processor
// of the model KYR-T32, named "演示处理器", reached over TCP at
// 127.0.0.1:PORT (network mode, fixed IP). APPDIR must hold Configuration/.
// The demo run uses it so the program starts on a project written by the
// program's own project code.

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint16_t kDemoModel = 27730;   // KYR-T32

int usage()
{
    std::fprintf(stderr, "usage: kyr-demo-project APPDIR PORT\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return usage();
    const std::string appDir = argv[1];
    char *end = nullptr;
    const unsigned long port = std::strtoul(argv[2], &end, 10);
    if (appDir.empty() || !end || *end != '\0' || port == 0 || port > 65535)
        return usage();

    const std::wstring dir = Utf8ToWide(appDir + "/");
    if (!InitDeviceCatalog(dir)) {
        std::fprintf(stderr, "kyr-demo-project: no device catalogue in %s/Configuration\n", appDir.c_str());
        return 1;
    }
    const std::wstring path = dir + L"project/default.jxvppr";
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);

    // The demo project holds the one processor and nothing else.
    while (project->GetItemCount() > 0)
        project->RemoveKYR(project->GetItems().front()->id);
    std::wstring id;
    project->AddKYR(id, L"演示处理器", std::wstring(), std::wstring(), KYR_COMM_NETWORK, KYR_NET_TCP, nullptr,
                    nullptr, nullptr, kDemoModel, 0);
    JxKYRController *controller = project->GetCurController();
    if (!controller || controller->SetNetIP(L"127.0.0.1") != RC_OK) {
        std::fprintf(stderr, "kyr-demo-project: the demo processor could not be made\n");
        delete project;
        return 1;
    }
    controller->SetNetPort(int(port));
    controller->Connected = false;   // the program connects at its start

    const int result = project->SaveKYRProject(path);
    project->ReleaseRetiredControllers();
    delete project;
    if (result != RC_OK) {
        std::fprintf(stderr, "kyr-demo-project: the project could not be written (%d)\n", result);
        return 1;
    }
    std::printf("project %s\n", WideToUtf8(path).c_str());
    return 0;
}
