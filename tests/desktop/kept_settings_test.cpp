// What the workbench keeps between runs, through the real program started
// again and again over a real configuration folder.
#include <gtest/gtest.h>
