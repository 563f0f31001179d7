// The serial link: "Connect", "Send", "Send binary", "Receive", acquisition,
// and the received-data test pattern.
#include "app/Unit1.h"

void TForm1::Button3Click(QObject*) {}
void TForm1::Button4Click(QObject*) {}
void TForm1::Button5Click(QObject*) {}
void TForm1::Button6Click(QObject*) {}
void TForm1::Button7Click(QObject*) {}
void TForm1::Button9Click(QObject*) {}
void TForm1::Button19Click(QObject*) {}
