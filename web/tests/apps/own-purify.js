// The page's own DOMPurify, as a page that uses it elsewhere has it: the viewer must leave it be.
window.DOMPurify = { pagesOwn: true };
