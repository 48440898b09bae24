// What `make run` needs done inside Wine:
//   prumo-demo install OPENVPN-GUI.EXE
// lays out the demo's default installation, with that program as OpenVPN GUI;
//   prumo-demo PRUMO.EXE SCREENSHOT_FOLDER
// plays the scripted demo used when there is no display: prepares client 1 with the
// address 127.0.0.1 through Prumo's window, taking screenshots on the way. Prumo reads the
// bundle beside itself (PRUMO_CREDENCIAIS is cleared) and writes into the default
// installation. Exits 0 when the save was confirmed and Prumo ended with exit code 0.
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver.h"
#include "win32/text.h"

namespace {

using namespace prumo::e2e;

void Say(const std::string& line)
{
    std::fputs(("  " + line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int Fail(const std::string& why)
{
    std::fputs(("prumo-demo: " + why + "\n").c_str(), stderr);
    return 1;
}

bool Screenshot(const PrumoApp& app, const std::wstring& path)
{
    const Image image = app.Capture();
    if (image.pixels.empty() || !image.SaveBmp(path))
        return false;
    Say("screenshot " + prumo::win32::Narrow(path));
    return true;
}

int Run(const std::wstring& executable, const std::wstring& screenshots)
{
    CreateDirectoryW(screenshots.c_str(), nullptr);

    const std::wstring folder = executable.substr(0, executable.find_last_of(L'\\'));
    PrumoApp app({executable, folder, {{L"PRUMO_CREDENCIAIS", std::nullopt}, {L"PRUMO_STANDIN_QUIET", L"1"}}});
    if (!app.Started())
        return Fail("Prumo.exe did not start (error " + std::to_string(app.StartError()) + ")");
    if (!app.WaitForWindow())
        return Fail("Prumo's window did not appear");
    if (!app.MovePointerAway())  // no option drawn as hovered
        Say("(the pointer could not be moved off the window: an option may look hovered)");
    Say("window open; OpenVPN GUI found at \"" + prumo::win32::Narrow(app.Text("edCaminhoExe")) + "\"");

    app.Click("rbServidor");
    if (!Screenshot(app, screenshots + L"\\servidor.bmp"))
        return Fail("could not take the server screenshot");

    app.Click("rbC1");
    app.SetText("edIP", L"127.0.0.1");
    Say("chose Cliente1, server address 127.0.0.1, port " + prumo::win32::Narrow(app.Text("edPorta")));
    if (!Screenshot(app, screenshots + L"\\cliente.bmp"))
        return Fail("could not take the client screenshot");

    app.PostClick("SpeedButton2");
    Say("clicked Salvar");
    const std::optional<MessageBoxView> box = app.WaitForMessageBox();
    if (!box)
        return Fail("no message box after Salvar");
    Say("box \"" + prumo::win32::Narrow(box->caption) + "\": " + prumo::win32::Narrow(box->text));
    const bool confirmed = box->caption == L"Confirma\u00e7\u00e3o";
    const RECT area = [&] {
        RECT rect;
        GetWindowRect(box->window, &rect);
        return rect;
    }();
    const Image picture = CaptureSettled(box->window, area);
    if (!picture.pixels.empty() && picture.SaveBmp(screenshots + L"\\caixa.bmp"))
        Say("screenshot " + prumo::win32::Narrow(screenshots + L"\\caixa.bmp"));
    if (!app.CloseMessageBox(*box))
        return Fail("the box did not close");
    Say("closed the box");

    if (!confirmed) {
        app.Close();
        app.WaitForExit();
        return Fail("the save was not confirmed");
    }
    const std::optional<DWORD> code = app.WaitForExit();
    if (!code)
        return Fail("Prumo did not end after the save");
    Say("Prumo ended with exit code " + std::to_string(*code));
    return *code == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wstring_view(argv[1]) == L"install") {
        const std::string marker =
            "DEMO installation made by Prumo's 'make run' (tools/demo).\r\n"
            "bin\\openvpn-gui.exe is NOT OpenVPN GUI: it is a stand-in that only shows how it was started.\r\n"
            "Safe to delete.\r\n";
        return InstallDefault(argv[2], marker) ? 0 : Fail("cannot lay out " + prumo::win32::Narrow(kDefaultRoot));
    }
    if (argc != 3)
        return Fail("usage: prumo-demo install OPENVPN-GUI.EXE | prumo-demo PRUMO.EXE SCREENSHOT_FOLDER");

    // Wine draws Prumo's title bar itself while the demo runs, so the screenshots have one.
    const std::wstring settings = WineX11SettingsKey(L"Prumo.exe");
    const std::optional<std::wstring> managed = ReadUserString(settings, L"Managed");
    WriteUserString(settings, L"Managed", L"N");
    const int result = Run(argv[1], argv[2]);
    if (managed)
        WriteUserString(settings, L"Managed", *managed);
    else
        DeleteUserValue(settings, L"Managed");
    return result;
}
