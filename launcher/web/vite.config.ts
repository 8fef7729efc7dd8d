import { defineConfig } from 'vitest/config';

export default defineConfig({
    // Relative addresses work both from the program's own scheme and from a
    // plain file server in the browser tests.
    base: './',
    build: {
        target: 'es2022',
        // The background stays a file of its own rather than an inline data address.
        assetsInlineLimit: 0,
        modulePreload: false,
    },
    test: {
        include: ['tests/flows/**/*.test.ts'],
    },
});
