// Placeholder translation unit for a GUI folder that has no sources yet.
