// Runs the real start-up inside this process and inspects what it made: what another process
// cannot read back under Wine (class fields, fonts), and the heap across many NIF commands.
//   probe.exe                 the checks
//   probe.exe out-of-memory [N]   one NIF command during which every allocation fails, or
//                                 every one after the first N
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "checks.hpp"
#include "heap_text.hpp"
#include "main_window.hpp"

namespace {

// Blocks that AllocateTextMemory handed out and FreeTextMemory has not yet taken back. Failed
// allocations and frees of null leave it unchanged.
long LiveAllocations = 0;
long AllocationsLeft = -1;  // below 0: no limit

// Finds the label by position: the first child in Z order, then four siblings on, so the fifth
// child. Null when there are fewer, and another window if the children's order changes.
HWND AddressLabelOf(HWND mainWindow) {
    HWND child = GetWindow(mainWindow, GW_CHILD);
    for (int i = 0; i < 4 && child; ++i) {
        child = GetWindow(child, GW_HWNDNEXT);
    }
    return child;
}

void CheckClass() {
    WNDCLASSA registered{};
    BOOL found = GetClassInfoA(GetModuleHandleA(nullptr), "ivlo", &registered);
    ok(found, "class ivlo is not registered");
    // 0x40 for CS_CLASSDC plus 0x80 for CS_PARENTDC gives the 00c0 of the message.
    ok(registered.style == (CS_CLASSDC | CS_PARENTDC), "class style %04x, expected 00c0",
       registered.style);
    ok(registered.lpfnWndProc == MainWndProc, "class procedure is not MainWndProc");
    ok(registered.hCursor == LoadCursorA(nullptr, IDC_ARROW), "class cursor is not the arrow");
    // Windows takes a system colour index plus one in place of a brush handle, so that index 0 is
    // not mistaken for no brush.
    ok(registered.hbrBackground == reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
       "class brush %p, expected %d", registered.hbrBackground, COLOR_BTNFACE + 1);
    ok(registered.hIcon == nullptr && registered.lpszMenuName == nullptr, "class icon or menu");
    ok(registered.cbClsExtra == 0 && registered.cbWndExtra == 0, "class extra bytes %d/%d",
       registered.cbClsExtra, registered.cbWndExtra);
}

void CheckFonts(HWND mainWindow) {
    LOGFONTA font{};
    int size = GetObjectA(UiFont, sizeof font, &font);
    ok(size == sizeof font, "GetObjectA on the font gave %d", size);
    // A negative height asks for characters 11 pixels high, not counting internal leading; a
    // positive one would mean the whole cell.
    ok(font.lfHeight == -11 && font.lfWidth == 0, "font height %ld width %ld, expected -11 0",
       font.lfHeight, font.lfWidth);
    ok(font.lfWeight == FW_NORMAL, "font weight %ld, expected 400", font.lfWeight);
    ok(!font.lfItalic && !font.lfUnderline && !font.lfStrikeOut, "font is styled");
    ok(font.lfCharSet == DEFAULT_CHARSET, "font charset %d, expected 1", font.lfCharSet);
    ok(font.lfOutPrecision == 0 && font.lfClipPrecision == 0 && font.lfQuality == 0 &&
           font.lfPitchAndFamily == 0,
       "font precision, quality or family not 0");
    ok(std::strcmp(font.lfFaceName, "MS Sans Serif") == 0, "font face \"%s\"", font.lfFaceName);

    const HWND controls[] = {InputBox, OutputBox, NifButton, ExitButton,
                             AddressLabelOf(mainWindow)};
    for (HWND control : controls) {
        HFONT used = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
        ok(used == UiFont, "control %p uses font %p, expected %p", control, used, UiFont);
    }
    HFONT mainFont = reinterpret_cast<HFONT>(SendMessageA(mainWindow, WM_GETFONT, 0, 0));
    ok(mainFont == nullptr, "the main window got font %p", mainFont);
}

// Sends the notification a click would send. SendMessageA returns only once the command has been
// handled, so callers can measure straight afterwards. BN_CLICKED is 0, so wParam is 0 and only
// the handle in lParam tells which button it was.
void PressNif(HWND mainWindow, const char* entry) {
    SetWindowTextA(InputBox, entry);
    SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(NifButton));
}

// Bytes in use on every heap of the process: the program's texts and the controls' buffers.
SIZE_T BusyHeapBytes() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    SIZE_T busy = 0;
    // The count can exceed the array's size, so the second bound keeps the index inside it.
    for (DWORD i = 0; i < count && i < 64; ++i) {
        // Zeroed anew for each heap, because a null lpData tells HeapWalk to start at the first
        // block.
        PROCESS_HEAP_ENTRY entry{};
        // Held for the whole walk, so that no other thread changes the heap between two HeapWalk
        // calls.
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                busy += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return busy;
}

void CheckMemoryStaysFlat(HWND mainWindow) {
    const char* entries[] = {"12345678", "12345",    "1234567x",
                             "$BC614E",  "-1234567", "123456789012345678901234567890"};
    auto pressAll = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (const char* entry : entries) {
                PressNif(mainWindow, entry);
            }
        }
    };
    // Warm-up of 200 rounds of 6 entries, 1200 commands, so that buffers allocated once or grown
    // early are not taken for a leak in the 12000 commands that follow.
    pressAll(200);
    long liveBefore = LiveAllocations;
    SIZE_T heapBefore = BusyHeapBytes();
    // Both measurements follow the same last entry, so leftover text from different entries cannot
    // account for a difference.
    pressAll(2000);
    long liveAfter = LiveAllocations;
    SIZE_T heapAfter = BusyHeapBytes();
    ok(liveAfter == liveBefore, "live text allocations went from %ld to %ld", liveBefore,
       liveAfter);
    ok(liveAfter == 1, "%ld text blocks live after the commands, expected 1 (ResultText)",
       liveAfter);
    ok(heapAfter <= heapBefore, "busy heap bytes went from %lu to %lu", (unsigned long)heapBefore,
       (unsigned long)heapAfter);
    ok(heapBefore > 0, "the heap walk found nothing");
}

// Allocations fail from the one after the first `allowed` in the command on.
[[noreturn]] void RunOutOfMemory(HWND mainWindow, long allowed) {
    SetWindowTextA(InputBox, "123456789012345678901");
    // Set after the window exists and the entry is in place, so that only the command's own
    // allocations count. With 2, two succeed and the third and later ones fail; with 0, the first
    // already fails.
    AllocationsLeft = allowed;
    SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(NifButton));
    // Reached only if the command comes back instead of ending the process; status 3 marks that
    // case.
    std::printf("the command returned after running out of memory\n");
    ExitProcess(3);
}

}  // namespace

// The heap behind the window's texts, in place of the program's own (text_memory.cpp): it
// counts the blocks, and on request fails.
void* AllocateTextMemory(std::size_t size) noexcept {
    // Tested before the countdown, so the limit stays at 0 and failure is permanent rather than
    // passing on into negative, unlimited values.
    if (AllocationsLeft == 0) {
        return nullptr;
    }
    if (AllocationsLeft > 0) {
        --AllocationsLeft;
    }
    // malloc(0) may return null, which a caller could not tell from running out of memory.
    void* block = std::malloc(size ? size : 1);
    if (block) {
        ++LiveAllocations;
    }
    return block;
}

void FreeTextMemory(void* block) noexcept {
    if (block) {
        --LiveAllocations;
        std::free(block);
    }
}

int main(int argc, char** argv) {
    // Comes first because the checks use the class, font and controls that start-up creates.
    HWND mainWindow = CreateMainWindow();
    if (argc > 1 && std::strcmp(argv[1], "out-of-memory") == 0) {
        // Does not return, so the checks below are skipped. An N that is not a number reads as 0.
        RunOutOfMemory(mainWindow, argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0);
    }
    CheckClass();
    CheckFonts(mainWindow);
    CheckMemoryStaysFlat(mainWindow);
    return CheckSummary("probe");
}
