// The text of `brunsvoll-batch --help` (also the source of its manual page)
// and of `--version`. It summarises the README's description of the script
// commands, the output and the exit statuses.
#pragma once

namespace brunsvoll::batch {

// Gives the batch program the fixed texts it writes to standard output before it exits, with no
// script opened and Qt not started. main() compares its sole argument with --help and --version as
// a whole, which is why the text tells users to write ./--help for a script of that name. The
// constant is one string built from adjacent literals, so each output line needs its own \n. A
// backslash meant to be printed is doubled: \\0 prints as a backslash and a zero, while a single
// one would embed a NUL, at which the stream stops writing.
inline constexpr char kHelp[] =
    "Usage: brunsvoll-batch [SCRIPT | -]\n"
    "  or:  brunsvoll-batch --help | --version\n"
    "\n"
    "Runs the Brunsvoll workbench's real windows and handlers on Qt's offscreen\n"
    "platform, without a display, driven by the commands of SCRIPT (or of\n"
    "standard input, also with -). A script named like an option is given as\n"
    "./--help.\n"
    "\n"
    "One command a line; a trailing CR is dropped, blank lines and lines starting\n"
    "with # are skipped. NAME is a control of the main window (Edit1, Button2,\n"
    "CheckBox132, RadioButton7, Exit1, Timer1, Memo1), Form2.NAME one of the\n"
    "graph window created last; Form1 and Form2 name the windows.\n"
    "\n"
    "Commands:\n"
    "  set NAME [TEXT]  the edit box's text becomes TEXT, the rest of the line\n"
    "                   (trailing spaces kept); without TEXT it is emptied.\n"
    "  check NAME       ticks a check box or selects a radio button.\n"
    "  uncheck NAME     clears a check box.\n"
    "  press NAME       a user's click on a button, menu item, check box or radio\n"
    "                   button; a disabled control or one of a hidden window\n"
    "                   writes disabled: NAME or hidden: NAME and does nothing.\n"
    "  answer yes|no    queues the answer of a later confirmation (none left: No).\n"
    "  choose PATH      queues the file a later file dialog returns, relative to\n"
    "                   the working directory when the dialog opens.\n"
    "  cancel           queues a cancelled file dialog (none left: cancelled).\n"
    "  wait MS          runs the event loop for MS milliseconds (the timer can\n"
    "                   tick); it runs nowhere else between commands.\n"
    "  save NAME FILE   writes the client area of the window NAME (Form1, Form2)\n"
    "                   as a PNG file.\n"
    "  print NAME       writes print: NAME=VALUE (a text, checked or unchecked,\n"
    "                   enabled or disabled, a caption, Memo1's number of lines,\n"
    "                   shown or hidden).\n"
    "\n"
    "Output:\n"
    "Standard output receives the lines appended to the log, one a line, as they\n"
    "are appended. Standard error receives status: TEXT for each status line,\n"
    "message: CAPTION: TEXT for each message box, error: CAPTION: TEXT for each\n"
    "standard error box, confirm: CAPTION: TEXT for each question, and the print:,\n"
    "disabled:, hidden: and batch: lines, with backslash, line feed, carriage\n"
    "return, tab and NUL written as \\\\, \\n, \\r, \\t and \\0. Qt's own diagnostics\n"
    "appear as qt: TEXT. Both streams are flushed after every line.\n"
    "\n"
    "Exit status:\n"
    "  0  the script ran to its end, or Exit was confirmed (commands after it do\n"
    "     not run); message and error boxes are output, not failures.\n"
    "  1  --help or --version could not write its text.\n"
    "  2  a script error, reported as batch: line N: REASON (an unknown command\n"
    "     or control, a command that does not fit the control's kind, a bad\n"
    "     number for wait, a file that save cannot write), a script that cannot\n"
    "     be read, or more than one argument.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit.\n"
    "  --version  show the program's version and exit.\n";

// BRUNSVOLL_VERSION has to be a macro that expands to a string literal, because the compiler joins
// it to its two neighbours; a bare number there would not compile, nor would a build that leaves
// the macro undefined. The line feed belongs to the text, since main() adds none before it
// flushes. main() picks between this array and kHelp in one conditional expression, which works
// although their lengths differ because both turn into const char pointers.
inline constexpr char kVersion[] = "brunsvoll-batch " BRUNSVOLL_VERSION "\n";

}  // namespace brunsvoll::batch
