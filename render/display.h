#pragma once
// The display callback: draws one whole frame.
void display();
