#pragma once
// Qt key events to the wire's key codes (Windows virtual-key codes). The codes follow the US
// layout's key positions: a shifted symbol is sent as the key that types it there ("!" as the
// 1 key), so the remote sees the same keys the user pressed. Both Control keys send 17 and the
// Super keys 91; the keypad's Enter sends 13 and its = sends 187.

namespace kavra {

// The wire code for a Qt key (Qt::Key), `keypad` when the event carried Qt::KeypadModifier;
// -1 when the key has no wire code (nothing is sent).
int kodeWireQt(int kunci, bool keypad);

}  // namespace kavra
