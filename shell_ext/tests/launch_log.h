#pragma once

// The stand-in program appends one line per start to this file in its own folder:
// "<process creation time, 100 ns units>\t<argument count>\t<first argument>\n", UTF-8.
inline constexpr wchar_t kLaunchLogName[] = L"launches.log";
