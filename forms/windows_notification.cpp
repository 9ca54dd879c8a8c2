#include "windows_notification.h"

#include <QWidget>

#include <windows.h>
#include <oleauto.h>
#include <uiautomationcore.h>

namespace kakeru {

namespace {

/* UI Automation's values, which this system's headers lack. Each question
   makes the last one obsolete: "most recent" keeps only the newest of those
   still queued, and "important" says it at once. */
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingImportantMostRecent = 1;

using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int kind, int processing,
                                                BSTR displayString, BSTR activityId);

struct UiAutomation {
    HostProviderFromHwnd hostProviderFromHwnd = nullptr;
    RaiseNotificationEvent raiseNotificationEvent = nullptr;
};

/* An entry of the library as the function type it has; through void (*)(),
   which stands for any function. */
template <typename Function>
Function EntryOf(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

/* Looked up once, from the system's folder only. */
const UiAutomation& TheUiAutomation()
{
    static const UiAutomation found = [] {
        UiAutomation entries;
        HMODULE core = ::LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!core)
            return entries;
        entries.hostProviderFromHwnd = EntryOf<HostProviderFromHwnd>(core, "UiaHostProviderFromHwnd");
        entries.raiseNotificationEvent = EntryOf<RaiseNotificationEvent>(core, "UiaRaiseNotificationEvent");
        return entries;
    }();
    return found;
}

} // namespace

void NotifyWindowsScreenReaders(QWidget* window, const QString& words)
{
    const UiAutomation& uia = TheUiAutomation();
    if (!uia.hostProviderFromHwnd || !uia.raiseNotificationEvent)
        return;
    IRawElementProviderSimple* provider = nullptr;
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    if (FAILED(uia.hostProviderFromHwnd(hwnd, &provider)) || !provider)
        return;
    BSTR displayString = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(words.utf16()),
                                             static_cast<UINT>(words.size()));
    BSTR activityId = ::SysAllocString(L"KAKERU");
    if (displayString && activityId)
        uia.raiseNotificationEvent(provider, kNotificationKindOther, kNotificationProcessingImportantMostRecent,
                                   displayString, activityId);
    ::SysFreeString(displayString);
    ::SysFreeString(activityId);
    provider->Release();
}

} // namespace kakeru
