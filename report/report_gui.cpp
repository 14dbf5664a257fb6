// The preview and the designer add their sources to this library.
