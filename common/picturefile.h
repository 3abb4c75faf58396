// Internal to common: not installed.
//
// A picture drawn by gnuplot and written by us: gnuplot reads its commands
// from one pipe and writes the picture on its standard output, another pipe;
// the picture reaches its name through a temporary file beside it and a
// rename (common/replacefile.h), only when gnuplot ended well. gnuplot never
// opens a file of ours for writing, so a hostile or linked name cannot make
// it write anywhere else, and a cut picture never stands at the name. While
// gnuplot runs, SIGHUP, SIGINT, SIGQUIT and SIGTERM end it (SIGTERM) and
// remove the temporary file before they end the process
// (common/signalcleanup.h).
#ifndef NMS_COMMON_PICTUREFILE_H_
#define NMS_COMMON_PICTUREFILE_H_

#include <string>
#include <string_view>

namespace nms::common {

enum class PictureFormat { kUnknown, kPng, kSvg, kPdf };

// PictureFormatOf: the format named by the extension of `file`: ".png",
// ".svg" or ".pdf" in any mix of cases; kUnknown for any other name (one
// without an extension, or an extension alone, as ".png").
//   file  in  a file name.
PictureFormat PictureFormatOf(std::string_view file);

// DrawPicture: draws a picture with gnuplot and writes it to `file`.
// Starts "gnuplot" from the search path without the shell, gives it `script`
// on its standard input and reads its standard output while it runs. The
// script sets the terminal and no output, so that gnuplot writes the picture
// on its standard output. What gnuplot writes goes to a temporary
// ".NAME.XXXXXX" beside `file`, every write checked; the temporary file is
// renamed over `file` only when gnuplot exited with status 0 and wrote
// something, and is removed otherwise, leaving `file` as it was. A link at
// `file` is replaced, not written through. Nothing reaches our standard
// output; gnuplot's standard error is ours.
//   file    in  the picture's name.
//   script  in  gnuplot's commands, ending with the picture drawn.
// Returns "" when the picture stands at `file`; otherwise the reason, one of
// "gnuplot could not be started", "gnuplot ended by signal N", "gnuplot ended
// with status N", "gnuplot wrote no picture", or the system's text for the
// failed creation, write or rename (e.g. "No space left on device").
// Never ends the process.
std::string DrawPicture(const char* file, const std::string& script);

// DisplayFault: why no window can be opened on the X display `display` (the
// value of DISPLAY, null when it is not set), or "" when one may be. The
// display "[HOST]:N[.S]" is reached as the X library reaches it: without a
// host (or with the host "unix") through the local socket of display N,
// else, or when that fails without a host, through TCP port 6000 + N of
// HOST (localhost without one). Only the connection is tried; nothing is
// sent to the server.
// Returns "no X display (DISPLAY is not set)" for a null or empty display,
// "DISPLAY 'D' names no X display" for one without a display number, and
// "the X display 'D' cannot be reached" when no connection is made.
std::string DisplayFault(const char* display);

// ShowPicture: draws in a window. Starts "gnuplot /dev/fd/3" from the search
// path without the shell, `script` on that descriptor (a pipe), while
// gnuplot's standard input, output and error stay ours, so that a "pause -1"
// in the script waits for a line on our standard input; returns when gnuplot
// has ended.
//   script  in  gnuplot's commands, setting a window terminal.
// First asks DisplayFault of the environment's DISPLAY: without a display
// gnuplot would only complain and go on, so it is not started and that
// reason is returned.
// Returns "" when gnuplot exited with status 0; otherwise the reason as
// DrawPicture gives it ("gnuplot could not be started", "gnuplot ended by
// signal N", "gnuplot ended with status N"). Never ends the process.
std::string ShowPicture(const std::string& script);

}  // namespace nms::common

#endif  // NMS_COMMON_PICTUREFILE_H_
