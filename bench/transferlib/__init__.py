"""The parts of bench/transfer: servers, the shapes of data, the copying tools, timing."""
