// The shared precompiled headers (of the test programs, of the libraries over the App) are built
// with this empty source.
