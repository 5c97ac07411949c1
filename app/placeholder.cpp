// Placeholder until the GUI lands.
