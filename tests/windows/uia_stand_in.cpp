// A stand-in for Windows' uiautomationcore.dll, for the tests under wine: it
// serves what Qt's Windows plugin looks up (and so keeps Qt's accessibility
// on, as with a screen reader listening), and it records every notification
// raised, one line each, in the file that KAKERU_UIA_RECORD names (UTF-8):
//
//   MS KIND PROCESSING ACTIVITY WINDOW<TAB>WORDS
//
// MS is the wall-clock time in milliseconds since 1970, KIND and PROCESSING
// the numbers passed, WINDOW the caption of the window whose provider the
// notification was raised on ("-" for a provider it did not give out).
//
// Built by the test with mingw-w64:
//   x86_64-w64-mingw32-g++-posix -shared -static -O1 -o uiautomationcore.dll uia_stand_in.cpp -luuid

#include <windows.h>
#include <ole2.h>
#include <uiautomationcore.h>

#include <cstdio>
#include <string>

namespace {

/* The provider of a window, as UiaHostProviderFromHwnd gives it. */
class HostProvider : public IRawElementProviderSimple {
public:
    explicit HostProvider(HWND window) : window_(window) {}
    HWND Window() const { return window_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == __uuidof(IRawElementProviderSimple)) {
            *object = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override
    {
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override
    {
        *pattern = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override
    {
        value->vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override
    {
        *host = nullptr;
        return S_OK;
    }

private:
    virtual ~HostProvider() = default;
    HWND window_;
    LONG count_ = 1;
};

std::string Utf8(const wchar_t* text)
{
    if (!text)
        return "";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

long long NowMs()
{
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr long long kTicksFrom1601To1970 = 116444736000000000LL;
    return (ticks - kTicksFrom1601To1970) / 10000;
}

/* Whether the provider is one this library gave out: its table of virtual
   functions is this class's. */
const HostProvider* OwnProvider(IRawElementProviderSimple* provider)
{
    static HostProvider* const sample = new HostProvider(nullptr);
    if (!provider || *reinterpret_cast<void**>(provider) != *reinterpret_cast<void**>(sample))
        return nullptr;
    return static_cast<const HostProvider*>(provider);
}

} // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** provider)
{
    if (!provider)
        return E_INVALIDARG;
    *provider = new HostProvider(window);
    return S_OK;
}

__declspec(dllexport) LRESULT WINAPI UiaReturnRawElementProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple*)
{
    return 0;
}

__declspec(dllexport) HRESULT WINAPI UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple*, PROPERTYID,
                                                                            VARIANT, VARIANT)
{
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple*, EVENTID)
{
    return S_OK;
}

__declspec(dllexport) BOOL WINAPI UiaClientsAreListening()
{
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, int kind,
                                                               int processing, BSTR words, BSTR activity)
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"KAKERU_UIA_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return S_OK;
    std::string window = "-";
    if (const HostProvider* own = OwnProvider(provider)) {
        wchar_t caption[256] = L"";
        ::GetWindowTextW(own->Window(), caption, 256);
        window = Utf8(caption);
    }
    const std::string line = std::to_string(NowMs()) + " " + std::to_string(kind) + " " +
                             std::to_string(processing) + " " + (activity ? Utf8(activity) : "-") + " " +
                             window + "\t" + Utf8(words) + "\n";
    if (FILE* record = ::_wfopen(path, L"ab")) {
        std::fwrite(line.data(), 1, line.size(), record);
        std::fclose(record);
    }
    return S_OK;
}

} // extern "C"
