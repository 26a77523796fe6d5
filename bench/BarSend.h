#pragma once

// What telling the bar costs a batch: the batch's thread sends each position to a
// progress bar whose own thread runs its messages as the dialog's does (waiting
// between them), and waits for it to be taken. Prints op_bar_send_ms=... (average of
// a thousand sends).
int RunBarSends();
