/*
 * Turns a PromptSpec into a Windows message box and the pressed button back into an Answer,
 * converting the UTF-8 texts to wide strings on the way.
 */
#include "launcher/win32/dialogs.h"
#include "platform/windows_text.h"

namespace tarnwick::win32 {
namespace {

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 0x0409

// A warning with kOkCancel, for example, gives MB_ICONWARNING | MB_OKCANCEL; an icon other than
// kWarning gives the error icon.
UINT StyleOf(const PromptSpec& spec) {
  UINT style = spec.icon == PromptIcon::kWarning ? MB_ICONWARNING : MB_ICONERROR;
  switch (spec.buttons) {
    case PromptButtons::kOk:
      style |= MB_OK;
      break;
    case PromptButtons::kOkCancel:
      style |= MB_OKCANCEL;
      break;
    case PromptButtons::kRetryCancel:
      style |= MB_RETRYCANCEL;
      break;
  }
  // The first button of each set is the default one, as the prompts ask.
  return style | MB_DEFBUTTON1;
}

}  // namespace

Answer AskPrompt(HWND mainDialog, const PromptSpec& spec) {
  const std::wstring text = platform::WideFromUtf8(spec.text);
  const std::wstring caption = platform::WideFromUtf8(spec.caption);
  switch (::MessageBoxExW(spec.ownedByMainDialog ? mainDialog : nullptr, text.c_str(),
                          caption.c_str(), StyleOf(spec), kEnglishUs)) {
    case IDOK:
      return Answer::kOk;
    case IDRETRY:
      return Answer::kRetry;
    // Covers IDCANCEL and also the 0 that MessageBoxExW returns when it fails, so a failure does
    // not count as consent.
    default:
      return Answer::kCancel;
  }
}

}  // namespace tarnwick::win32
