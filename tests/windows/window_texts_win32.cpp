// Prints, in UTF-8, the texts of the visible controls of every visible
// window whose title begins with the given text: a line "window: TITLE",
// then one line "CLASS: TEXT" for each control, line ends in a text written
// as "\n".  The
// installer's test under Wine reads what its pages and message boxes say
// with it, since X11 shows only the top-level windows' titles.
//
// Usage: numvora-window-texts TITLE_START
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

std::wstring windowText(HWND window) {
    const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const auto copied =
        static_cast<int>(SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    std::wstring oneLine;
    for (const wchar_t c : text) {
        if (c == L'\r') continue;
        if (c == L'\n') {
            oneLine += L"\\n";
        } else {
            oneLine += c;
        }
    }
    return oneLine;
}

BOOL CALLBACK printControl(HWND control, LPARAM /*unused*/) {
    if (!IsWindowVisible(control)) return TRUE;
    wchar_t className[128] = {};
    GetClassNameW(control, className, 128);
    std::printf("%s: %s\n", utf8(className).c_str(), utf8(windowText(control)).c_str());
    return TRUE;
}

struct Search {
    std::wstring title;
    int found = 0;
};

BOOL CALLBACK printWindow(HWND window, LPARAM searchAddress) {
    auto* search = reinterpret_cast<Search*>(searchAddress);
    if (!IsWindowVisible(window)) return TRUE;
    const std::wstring title = windowText(window);
    if (title.rfind(search->title, 0) != 0) return TRUE;
    ++search->found;
    std::printf("window: %s\n", utf8(title).c_str());
    EnumChildWindows(window, printControl, 0);
    return TRUE;
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count != 2) {
        std::fprintf(stderr, "usage: numvora-window-texts TITLE_START\n");
        return 2;
    }
    Search search{arguments[1]};
    LocalFree(arguments);
    _setmode(_fileno(stdout), _O_BINARY);
    EnumWindows(printWindow, reinterpret_cast<LPARAM>(&search));
    std::fflush(stdout);
    return search.found > 0 ? 0 : 1;
}
