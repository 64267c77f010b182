#pragma once

// Has Qt send what it paints to the X server inside its requests rather than through MIT
// shared memory. Each shared-memory transfer comes back as a completion event: Qt's X event
// thread wakes to read it and wakes the main thread in turn, so every frame of an animation
// (60 a second) would cost three wake-ups instead of the one of the frame clock. The panel's
// repaints are small (an animated 20-point square, a line of streamed text), and copying them
// through the connection costs less than those wake-ups. A person's own setting of
// QT_XCB_NO_MITSHM is kept. Call once, before the application object is made.
void sendPaintsWithoutSharedMemory();

// Gives every top-level widget a fresh backing store. Sending paints without shared memory, Qt
// copies each flushed area narrower than its window into a buffer of the window's backing store
// that keeps the size of the largest area ever flushed (the whole expanded panel) and is freed
// only with the backing store. A visible window is painted again whole into its new store, with
// the same pixels; a hidden one is painted when it is next shown, as at its first showing.
void releasePaintTransferBuffers();
