// A tiny element builder: tag, class names, attributes and children.

type Child = Node | string | null | undefined | false;

export function el<K extends keyof HTMLElementTagNameMap>(
    tag: K,
    props: { class?: string; [attr: string]: string | undefined } = {},
    ...children: Child[]
): HTMLElementTagNameMap[K] {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props)) {
        if (value === undefined) continue;
        if (key === 'class') node.className = value;
        else node.setAttribute(key, value);
    }
    for (const child of children) if (child) node.append(child);
    return node;
}
